// String(x) is x's text: numbers in their shortest form, texts as they are, nothing as an empty text.
void setup() {
  String s = String(42);
  Serial.println(s + "!");
  Serial.println(String(3.5) + String(true));
  Serial.println(String("abc") == "abc");
  Serial.println(String() == "");
  Serial.println("t=" + String(millis()) + " us=" + String(micros()));
}
// expect: 42!
// expect: 3.5true
// expect: true
// expect: true
// expect: t=0 us=0
