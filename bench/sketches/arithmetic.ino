// One pass of loop: 150000 iterations of integer and fractional arithmetic with % and comparisons.
double result = 0;
void loop() {
  double acc = 0;
  int hits = 0;
  for (int i = 0; i < 150000; i++) {
    acc = acc + i * 0.5;
    if (i % 7 == 3) {
      hits = hits + 1;
    }
    if (acc > 1000000) {
      acc = acc - 1000000;
    }
  }
  result = acc + hits;
}
