// Using a local in its own block before its declaration fails, even when a global has the name.
int x = 1;
void setup() {
  Serial.println(x);            // expect: 1
  {
    Serial.println("inner");    // expect: inner
    x = 5;
    int x = 2;
  }
}
// expect runtime error: 'x' is used before its declaration.
// expect runtime error line: 7
