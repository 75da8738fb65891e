// Blocks and for loops open scopes; a name means its innermost visible declaration.
int x = 1;
int i = 100;
void setup() {
  {
    int x = 2;
    Serial.println(x);          // expect: 2
  }
  Serial.println(x);            // expect: 1
  for (int i = 0; i < 2; i++) {
    int x = i * 10;
    Serial.println(x);          // expect: 0
    // expect: 10
  }
  Serial.println(i);            // expect: 100
  int k = 0;
  while (k < 2) { int fresh; Serial.println("" + fresh); k++; }
  // expect: undefined
  // expect: undefined
}
