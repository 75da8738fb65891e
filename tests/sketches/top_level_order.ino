// A top-level variable read before its declaration has run fails the compilation.
int a = f();
int b = 2;
int f() { return b; }
void setup() { }
// expect error: 'b' is used before its declaration.
