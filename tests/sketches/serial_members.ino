// Serial prints text forms; members of Serial and display can be replaced and added.
int unset;
void setup() {
  Serial.begin(115200);
  Serial.print("a");
  Serial.print(1);
  Serial.println();             // expect: a1
  Serial.print(unset);
  Serial.println(unset);        // expect: undefined
  Serial.println(3.14159, 2);   // expect: 3.14159
  Serial.println(Serial.missing);  // expect:
  Serial.println(display.begin()); // expect: true
  Serial.speed = 9600;
  Serial.println(Serial.speed); // expect: 9600
  Serial.print = Serial.println;
  Serial.print("now a line");   // expect: now a line
  Serial.println(Serial.println);  // expect: [function println]
}
