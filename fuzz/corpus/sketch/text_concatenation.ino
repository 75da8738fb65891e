// + concatenates as soon as one side is a text; the other operators convert texts to numbers.
String s = "a";
int unset;
void setup() {
  s = s + 1;
  Serial.println(s);              // expect: a1
  Serial.println('A' + 1);        // expect: A1
  Serial.println(1 + 2 + "x");    // expect: 3x
  Serial.println("x" + 1 + 2);    // expect: x12
  s += 0.5;
  Serial.println(s);              // expect: a10.5
  Serial.println("" + true + null + unset);  // expect: truenullundefined
  Serial.println((3 > 2) + 1);    // expect: 2
  Serial.println(null + 1);       // expect: 1
  Serial.println(unset + 1);      // expect: NaN
  Serial.println("5" * "2");      // expect: 10
  Serial.println("0x1F" - 0);     // expect: 31
  Serial.println(" 12 " * 1);     // expect: 12
  Serial.println("" * 1);         // expect: 0
  Serial.println("-2.5" * 2);     // expect: -5
  Serial.println("12abc" * 1);    // expect: NaN
  Serial.println(-"3");           // expect: -3
  Serial.println(+"4" + 1);       // expect: 5
  Serial.println("line\nbreak");  // expect: linenbreak
  Serial.println("say \"hi\"");   // expect: say "hi"
  Serial.println(Serial + "");    // expect: [object Serial]
}
