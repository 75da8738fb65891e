// Undeclared names are stubs: calls yield unset and write the notice once; reading does not.
void setup() {
  Radio.begin(ssid, pass);
  Radio.connect();
  Serial.println(tone(D8, 440));
  Serial.println(analogReadResolution(12));
  attachInterrupt(2, onPress, FALLING);
  attachInterrupt(2, onPress, FALLING);
  Serial.println(bitRead(5, 0) == undefined);
  digitalWrite(LED_BUILTIN, HIGH);
  Serial.println(ssid + "");
}
// expect: [sim] 'Radio' is not simulated — calls are no-ops.
// expect: [sim] 'tone' is not simulated — calls are no-ops.
// expect:
// expect: [sim] 'analogReadResolution' is not simulated — calls are no-ops.
// expect:
// expect: [sim] 'attachInterrupt' is not simulated — calls are no-ops.
// expect: [sim] 'bitRead' is not simulated — calls are no-ops.
// expect: true
// expect: [sim] 'LED_BUILTIN' is not simulated — calls are no-ops.
// expect: [sim] 'ssid' is not simulated — calls are no-ops.
// expect: undefined
