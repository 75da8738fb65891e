// One pass of loop: 150000 iterations whose body declares block-scoped locals and runs an
// if / else if / else chain with % on fractions.
double result = 0;
void loop() {
  double acc = 0;
  long hits = 0;
  for (long i = 0; i < 150000; i++) {
    long r = i % 7;
    double f = i * 0.5 + r / 4;
    if (f % 2.5 < 0.75) {
      acc = acc + f;
    } else if (r == 3) {
      hits++;
    } else {
      acc = acc - r * 0.25;
    }
  }
  result = acc + hits;
}
