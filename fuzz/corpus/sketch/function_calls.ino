// passes: 0
// Arguments bind in order: missing ones are unset, extra ones are evaluated and dropped; values are copies.
int counter = 0;
int bump() { counter++; return counter; }
void show(int a, int b) { Serial.println(a + "," + b); }
void change(int v) { v = 99; }
int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
void nothing() { }
void setup() {
  show(1);                      // expect: 1,undefined
  show(1, 2, bump());           // expect: 1,2
  Serial.println(counter);      // expect: 1
  int mine = 5;
  change(mine);
  Serial.println(mine);         // expect: 5
  Serial.println(fib(15));      // expect: 610
  Serial.println("" + nothing());  // expect: undefined
  Serial.println(later(3));     // expect: 9
  loop();
  setup();
  Serial.println("done");       // expect: done
}
int later(int v) { return v * v; }
void loop() { Serial.println("loop ran"); }
