// Settings: defaults, the stored record with unknown and wrong-kind values, and the themes.
#include "state_fixture.h"

namespace vw::test {
namespace {

struct SettingsTest : StoreFixture {
  // The themes given to the hook, in order. They are copied into strings because the string_view
  // passed in needn't outlive the call.
  std::vector<std::string> applied;
  void SetUp() override {
    store->setApplyThemeHook([this](std::string_view t) { applied.emplace_back(t); });
  }
};

TEST_F(SettingsTest, NothingStoredGivesTheDefaultsAndWritesNothing) {
  store->initSettings();
  const Settings& s = state().settings;
  EXPECT_EQ(s.theme, "light");
  EXPECT_TRUE(s.gridVisible);
  EXPECT_EQ(s.simSpeed, "normal");
  EXPECT_FALSE(s.confirmBeforeDelete);
  EXPECT_TRUE(s.autoSaveEnabled);
  // The default theme is applied too, so the window gets a theme even when nothing is stored.
  EXPECT_EQ(applied, std::vector<std::string>{"light"});
  EXPECT_FALSE(storage.get(SETTINGS_KEY));
}

TEST_F(SettingsTest, StoredFieldsOverlayTheDefaults) {
  struct Case {
    std::string stored;
    std::string theme;
    bool gridVisible;
    std::string simSpeed;
    bool autoSave;
  };
  // Text that isn't a JSON object gives the defaults. Inside an object the kinds aren't checked:
  // the number 7 reads as an empty theme and 0 as false.
  const Case cases[] = {
      {R"({"theme":"midnight"})", "midnight", true, "normal", true},
      {R"({"simSpeed":"fast","gridVisible":false,"autoSaveEnabled":false})", "light", false, "fast", false},
      {R"([{"theme":"dark"}])", "light", true, "normal", true},  // a list: defaults
      {R"("dark")", "light", true, "normal", true},
      {"{not json", "light", true, "normal", true},
      {R"({"theme":7,"gridVisible":0,"autoSaveEnabled":"yes"})", "", false, "normal", true},  // unchecked kinds
  };
  // One store takes all cases in turn, so each initSettings has to start from the defaults: the
  // "fast" of the second case must not show in the third.
  for (const Case& c : cases) {
    storage.write(SETTINGS_KEY, c.stored);
    store->initSettings();
    const Settings& s = state().settings;
    EXPECT_EQ(s.theme, c.theme) << c.stored;
    EXPECT_EQ(s.gridVisible, c.gridVisible) << c.stored;
    EXPECT_EQ(s.simSpeed, c.simSpeed) << c.stored;
    EXPECT_EQ(s.autoSaveEnabled, c.autoSave) << c.stored;
    EXPECT_EQ(stored(SETTINGS_KEY), c.stored);  // reading writes nothing
  }
}

TEST_F(SettingsTest, UpdateWritesTheWholeRecordInOrderAndKeepsUnknownKeys) {
  storage.write(SETTINGS_KEY, R"({"zoom":2,"autoSaveEnabled":false,"theme":"dark"})");
  store->initSettings();
  store->updateSettings({.theme = "cyber"});
  // The five known fields come first in their fixed order, with defaults filled in, and unknown
  // keys follow: "zoom" was stored first and ends up last.
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":"cyber","gridVisible":true,"simSpeed":"normal","confirmBeforeDelete":false,"autoSaveEnabled":false,"zoom":2})");
  EXPECT_EQ(applied, (std::vector<std::string>{"dark", "cyber"}));
  store->updateSettings({.gridVisible = false});
  EXPECT_EQ(applied.size(), 2u);  // no theme given: nothing applied
  EXPECT_EQ(state().settings.theme, "cyber");
}

TEST_F(SettingsTest, WrongKindsAreWrittenBackAsStoredUntilSet) {
  storage.write(SETTINGS_KEY, R"({"theme":7,"gridVisible":0})");
  store->initSettings();
  // In memory the theme 7 reads as an empty string, but an update to another field writes the
  // stored 7 and 0 back untouched. They give way once those very fields are set, as below.
  store->updateSettings({.simSpeed = "slow"});
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":7,"gridVisible":0,"simSpeed":"slow","confirmBeforeDelete":false,"autoSaveEnabled":true})");
  store->updateSettings({.theme = "dark", .gridVisible = true});
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":"dark","gridVisible":true,"simSpeed":"slow","confirmBeforeDelete":false,"autoSaveEnabled":true})");
}

// The assistant service address: absent from older records, written after the five fields once set,
// read back as typed, and dropped from the record again when cleared.
TEST_F(SettingsTest, TheAssistantServiceAddressRoundTrips) {
  storage.write(SETTINGS_KEY, R"({"theme":"dark","zoom":2})");
  store->initSettings();
  EXPECT_EQ(state().settings.assistantService, "");
  store->updateSettings({.assistantService = "https://assist.school.example"});
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":"dark","gridVisible":true,"simSpeed":"normal","confirmBeforeDelete":false,"autoSaveEnabled":true,)"
            R"("assistantService":"https://assist.school.example","zoom":2})");
  auto reread = settingsFromText(stored(SETTINGS_KEY));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->assistantService, "https://assist.school.example");
  EXPECT_EQ(reread->theme, "dark");
  store->updateSettings({.assistantService = ""});
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":"dark","gridVisible":true,"simSpeed":"normal","confirmBeforeDelete":false,"autoSaveEnabled":true,"zoom":2})");

  // A stored value of another kind is no address, and is written back as it was until set.
  storage.write(SETTINGS_KEY, R"({"assistantService":42})");
  store->initSettings();
  EXPECT_EQ(state().settings.assistantService, "");
  store->updateSettings({.simSpeed = "fast"});
  EXPECT_EQ(stored(SETTINGS_KEY),
            R"({"theme":"light","gridVisible":true,"simSpeed":"fast","confirmBeforeDelete":false,"autoSaveEnabled":true,"assistantService":42})");
}

TEST(Themes, NamesAndLabels) {
  EXPECT_EQ(THEMES, (std::array<std::string_view, 4>{"light", "dark", "midnight", "cyber"}));
  // A name and its label are matched by index, so the two lists must stay equally long and in the
  // same order.
  ASSERT_EQ(THEMES.size(), THEME_LABELS.size());
  EXPECT_EQ(THEME_LABELS[3], "Cyber");
}

TEST_F(SettingsTest, LoadThemeReadsOnlyTheFourNames) {
  EXPECT_EQ(loadTheme(storage), "light");
  storage.write(THEME_KEY, "midnight");
  EXPECT_EQ(loadTheme(storage), "midnight");
  // This key holds plain text and not JSON, so the quoted form matches no name and gives the
  // default.
  storage.write(THEME_KEY, "\"dark\"");
  EXPECT_EQ(loadTheme(storage), "light");
}

TEST(TickPeriods, BySpeed) {
  EXPECT_EQ(tickPeriodMs("slow"), 200.0);
  EXPECT_EQ(tickPeriodMs("normal"), 100.0);
  EXPECT_EQ(tickPeriodMs("fast"), 50.0);
  // Names match by exact case, and an unknown one has no period.
  EXPECT_EQ(tickPeriodMs("Fast"), std::nullopt);
}

}  // namespace
}  // namespace vw::test
