// Undeclared names are stubs: calls yield unset and write the notice once; reading does not.
void setup() {
  Radio.begin(ssid, pass);
  Radio.connect();
  Serial.println(map(512, 0, 1023, 0, 255));
  Serial.println(abs(-3));
  random(10);
  random(10);
  Serial.println(String(5) == undefined);
  digitalWrite(LED_BUILTIN, HIGH);
  Serial.println(ssid + "");
}
// expect: [sim] 'Radio' is not simulated — calls are no-ops.
// expect: [sim] 'map' is not simulated — calls are no-ops.
// expect:
// expect: [sim] 'abs' is not simulated — calls are no-ops.
// expect:
// expect: [sim] 'random' is not simulated — calls are no-ops.
// expect: [sim] 'String' is not simulated — calls are no-ops.
// expect: true
// expect: [sim] 'LED_BUILTIN' is not simulated — calls are no-ops.
// expect: [sim] 'ssid' is not simulated — calls are no-ops.
// expect: undefined
