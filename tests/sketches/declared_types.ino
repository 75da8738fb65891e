// Type words never convert: an int holds 3.5, a byte holds 300, a char holds a text.
int i = 3.5;
byte b = 300;
char c = 'A';
bool flag = "yes";
unsigned long t = millis();
const int LED = 13;
void setup() {
  Serial.println(i);        // expect: 3.5
  Serial.println(b);        // expect: 300
  Serial.println(c + 1);    // expect: A1
  Serial.println(flag);     // expect: yes
  Serial.println(t);        // expect: 0
  Serial.println(LED);      // expect: 13
  int x(5);
  Serial.println(x);        // expect: [sim] 'int x' is not simulated — calls are no-ops.
  // expect: undefined
}
