void setup() {
  pinMode(D13, OUTPUT);
}
void loop() {
  for (int i = 0; i < 10; i++) { analogWrite(D13, 300); delay(500); }
  int v = digitalRead(D4);
  display.println(v);
}
