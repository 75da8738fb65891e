// The constants OLED examples copy are known; display.begin takes them and the colours draw.
#define SCREEN_ADDRESS 0x3C
void setup() {
  if (!display.begin(SSD1306_SWITCHCAPVCC, SCREEN_ADDRESS)) Serial.println("failed");
  display.clearDisplay();
  display.setTextColor(SSD1306_WHITE);
  display.fillRect(0, 0, 10, 10, SSD1306_INVERSE);
  display.setTextColor(WHITE);
  display.display();
  Serial.println(SSD1306_SWITCHCAPVCC);
  Serial.println(SSD1306_EXTERNALVCC);
  Serial.println(SSD1306_INVERSE);
  Serial.println(BLACK + WHITE + INVERSE);
}
// expect: 2
// expect: 1
// expect: 2
// expect: 3
