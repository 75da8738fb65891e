// Objects of types that are not simulated are stubs: calls do nothing and write one notice per label.
// passes: 2
TextLcd lcd(12, 11, 5, 4, 3, 2);
OledPanel display(128, 64, &bus, -1);
void loop() {
  lcd.begin(16, 2);
  lcd.print(1);
  Motor m;
  m.run();
  Serial.println(display.begin());
}
// expect: [sim] 'TextLcd lcd' is not simulated — calls are no-ops.
// expect: [sim] 'Motor m' is not simulated — calls are no-ops.
// expect: true
// expect: true
