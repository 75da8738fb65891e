// One pass of loop: a text built from 2000 numbers with +.
int result = 0;
void loop() {
  String s = "";
  for (int i = 0; i < 2000; i++) {
    s = s + i + ",";
  }
  result = s;
}
