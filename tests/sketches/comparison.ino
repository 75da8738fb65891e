// Equality converts across numbers, texts and booleans; unset and null equal only each other.
int unset;
void setup() {
  Serial.println(true == 1);      // expect: true
  Serial.println("5" == 5);       // expect: true
  Serial.println("1" == true);    // expect: true
  Serial.println("a" == "a");     // expect: true
  Serial.println("a" != "b");     // expect: true
  Serial.println(null == unset);  // expect: true
  Serial.println(null == 0);      // expect: false
  Serial.println(unset == false); // expect: false
  Serial.println(0 / 0 == 0 / 0); // expect: false
  Serial.println(Serial == Serial);  // expect: true
  Serial.println(Serial == display); // expect: false
  Serial.println(millis == millis);  // expect: true
  Serial.println("a" < "b");      // expect: true
  Serial.println("10" < "9");     // expect: true
  Serial.println("10" < 9);       // expect: false
  Serial.println(0 / 0 < 1);      // expect: false
  Serial.println(0 / 0 >= 1);     // expect: false
  Serial.println(unset < 1);      // expect: false
  Serial.println(null < 1);       // expect: true
  Serial.println(2 >= 2);         // expect: true
}
