// ++ and -- convert to a number; the postfix form yields the old value as a number.
int x;
String s = "5";
void setup() {
  x++;
  Serial.println(x);        // expect: NaN
  int r = s++;
  Serial.println(r + 1);    // expect: 6
  Serial.println(s);        // expect: 6
  int n = 1;
  Serial.println(++n);      // expect: 2
  Serial.println(n--);      // expect: 2
  Serial.println(--n);      // expect: 0
  n += 10; n -= 2; n *= 3; n /= 4; n %= 5;
  Serial.println(n);        // expect: 1
  Serial.count = 1;
  Serial.count++;
  ++Serial.count;
  Serial.println(Serial.count);  // expect: 3
}
