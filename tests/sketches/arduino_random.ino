// random gives whole numbers in its range from a seeded sequence: the same seed, the same numbers.
int inRange = 0;
void setup() {
  for (int i = 0; i < 200; i++) {
    int r = random(10);
    int s = random(-3, 3);
    if (r >= 0 && r < 10 && r == r % 10 && s >= -3 && s < 3 && s == s - s % 1) inRange++;
  }
  Serial.println(inRange);
  Serial.println(random(0));
  Serial.println(random(5, 5));
  Serial.println(random(7, 2));
  randomSeed(42);
  int a = random(1000);
  int b = random(1000);
  randomSeed(42);
  Serial.println(random(1000) == a && random(1000) == b);
  randomSeed(43);
  Serial.println(random(1000000) == random(1000000));
}
// expect: 200
// expect: 0
// expect: 5
// expect: 7
// expect: true
// expect: false
