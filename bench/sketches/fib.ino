// One pass of loop: recursive fib(20).
int result = 0;
int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
void loop() {
  result = fib(20);
}
