// while (true) { delay(10); } runs on without error, one iteration per resume.
// resumes: 6
void loop() { while (true) { delay(10); } }
// expect: [delay 10]
// expect: [delay 10]
// expect: [delay 10]
// expect: [delay 10]
// expect: [delay 10]
