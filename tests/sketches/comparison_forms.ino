// A comparison means the same as a value, as a condition, and as a condition against a number
// constant: two texts by their characters, a text and a number as numbers, null as 0 when ordered
// but equal only to null and unset, and unset (not a number) ordered against nothing.
String a = "10";
String b = "9";
int unset;
String mark(bool held) { if (held) return "t"; return "f"; }
void setup() {
  Serial.println(mark(a < b) + mark(a <= b) + mark(a > b) + mark(a >= b) + mark(a == b) + mark(a != b));
  // expect: ttffft
  Serial.println(mark(a < 9) + mark(a <= 9) + mark(a > 9) + mark(a >= 9) + mark(a == 9) + mark(a != 9));
  // expect: ffttft
  Serial.println(mark(null < 0) + mark(null <= 0) + mark(null > 0) + mark(null >= 0) + mark(null == 0) + mark(null != 0));
  // expect: ftftft
  Serial.println(mark(unset < 1) + mark(unset <= 1) + mark(unset > 1) + mark(unset >= 1) + mark(unset == 1) + mark(unset != 1));
  // expect: ffffft
  String s = "";
  if (a < b) s += "t"; else s += "f";
  if (a <= b) s += "t"; else s += "f";
  if (a > b) s += "t"; else s += "f";
  if (a >= b) s += "t"; else s += "f";
  if (a == b) s += "t"; else s += "f";
  if (a != b) s += "t"; else s += "f";
  s += " ";
  if (a < 9) s += "t"; else s += "f";
  if (a <= 9) s += "t"; else s += "f";
  if (a > 9) s += "t"; else s += "f";
  if (a >= 9) s += "t"; else s += "f";
  if (a == 9) s += "t"; else s += "f";
  if (a != 9) s += "t"; else s += "f";
  s += " ";
  if (null < 0) s += "t"; else s += "f";
  if (null <= 0) s += "t"; else s += "f";
  if (null > 0) s += "t"; else s += "f";
  if (null >= 0) s += "t"; else s += "f";
  if (null == 0) s += "t"; else s += "f";
  if (null != 0) s += "t"; else s += "f";
  s += " ";
  String t = a;
  if (t < 11) s += "t"; else s += "f";
  if (unset < 1) s += "t"; else s += "f";
  Serial.println(s);  // expect: ttffft ffttft ftftft tf
}
void loop() { }
