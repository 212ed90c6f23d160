// The About dialog's compiled template, read back from the .res that the build made of the resource script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/resource.h"
#include "platform/host/dialog_template.h"
#include "platform/host/resources.h"
#include "platform/win32.h"

namespace {

// Reads the compiled resource file into memory, finds the dialog entry by type and ordinal, parses
// it and compares the fields with the expected ones. The fixture does this before each of its
// tests, leaving the file's bytes, a pointer to the template within them and the parsed dialog in
// its members. That pointer stays good only while the byte vector is left alone, so tests that
// need damaged input work on copies. A file that cannot be opened comes back as an empty vector,
// not an error, so callers have to check for it.
std::vector<BYTE> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<BYTE> ReadCompiledResources() { return ReadFile(QB_BINARY_DIR "/generated/about.res"); }

// The host player's resources come from the build's own compiler (cmake/dialog_compiler.cpp); the
// Windows player's from windres. They are the same bytes.
TEST(HostResources, AreTheBytesWindresMakesOfTheScript) {
  std::vector<BYTE> windres = ReadFile(QB_BINARY_DIR "/generated/about-windres.res");
  // Two unreadable files would both be empty and compare equal, so the reference must have bytes
  // before anything is compared.
  ASSERT_FALSE(windres.empty()) << "no " QB_BINARY_DIR "/generated/about-windres.res";
  std::vector<BYTE> own = ReadCompiledResources();
  // The three-iterator std::mismatch below reads as many bytes from windres as own has, so the
  // sizes must agree first.
  ASSERT_EQ(own.size(), windres.size());
  auto differs = std::mismatch(own.begin(), own.end(), windres.begin());
  EXPECT_TRUE(differs.first == own.end()) << "they differ first at byte " << differs.first - own.begin();
}

class AboutTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    res = ReadCompiledResources();
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use data
    // and dialog without checking them again.
    ASSERT_FALSE(res.empty()) << "no compiled resources at " QB_BINARY_DIR "/generated/about.res";
    // The result points into res, and size and language are filled from the entry found.
    data = host::FindOrdinalResource(res.data(), res.size(), host::kResourceTypeDialog, IDD_ABOUT, &size, &language);
    ASSERT_NE(data, nullptr) << "no dialog resource " << IDD_ABOUT;
    ASSERT_TRUE(host::ReadDialogTemplate(data, size, &dialog));
  }
  std::vector<BYTE> res;
  const BYTE* data = nullptr;
  DWORD size = 0;
  WORD language = 0;
  host::DialogTemplate dialog;
};

TEST_F(AboutTemplate, HeaderIsTheStandardFormWithExactlyTheseStyles) {
  // The standard form starts with the style itself; the extended form would start with 1, 0xFFFF.
  DWORD firstField = (DWORD)data[0] | (DWORD)data[1] << 8 | (DWORD)data[2] << 16 | (DWORD)data[3] << 24;
  EXPECT_EQ(firstField, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  // The same styles as a number: 0x80000000 + 0x00C00000 + 0x00080000 + 0x80 + 0x40 = 0x80C800C0.
  // The check above reads the raw bytes, this one what the parser made of them.
  EXPECT_EQ(dialog.style, 0x80C800C0u);
  EXPECT_EQ(dialog.exStyle, 0u);
  // A language id holds the sublanguage above bit 10 and the primary language below it: 2 << 10 |
  // 0x09 = 0x0809.
  EXPECT_EQ(language, 0x0809) << "English (United Kingdom)";
  EXPECT_EQ(dialog.x, 0);
  EXPECT_EQ(dialog.y, 0);
  EXPECT_EQ(dialog.cx, 188);
  EXPECT_EQ(dialog.cy, 106);
  EXPECT_FALSE(dialog.hasMenu);
  EXPECT_FALSE(dialog.hasClass);
  EXPECT_EQ(dialog.caption, "The QuillbrookAnimator");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.face, "MS Sans Serif");
}

TEST_F(AboutTemplate, ControlsInTabOrderWithTheirClassesStylesPlacesAndTexts) {
  const std::string dialogText = std::string("This Screen Saver was created using\n\nThe QuillbrookAnimator\n\n") +
                                 "Make your own screen savers on-line\n\n" + QB_SITE_ADDRESS;
  struct Expected {
    WORD classOrdinal;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
    std::string text;
  };
  // The class ordinals are the predefined ones, 0x0080 for a button and 0x0082 for static text. An
  // id of 0xFFFF is -1 in 16 bits, the usual id of a control that is never looked up.
  const Expected expected[] = {
      {0x0080, 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 36, 78, 50, 14, "OK"},
      {0x0082, 0xFFFF, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER, 13, 7, 167, 56, dialogText},
      {0x0080, 1000, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 105, 78, 50, 14, "Visit Site"},
  };
  // The loop indexes three items, so a shorter list has to stop the test here.
  ASSERT_EQ(dialog.items.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    const host::DialogItemTemplate& item = dialog.items[i];
    EXPECT_EQ(item.classOrdinal, expected[i].classOrdinal);
    // A class given by ordinal has no name, so the parser leaves this field empty.
    EXPECT_EQ(item.className, "");
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.style, expected[i].style);
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_EQ(item.x, expected[i].x);
    EXPECT_EQ(item.y, expected[i].y);
    EXPECT_EQ(item.cx, expected[i].cx);
    EXPECT_EQ(item.cy, expected[i].cy);
    EXPECT_EQ(item.text, expected[i].text);
    EXPECT_EQ(item.creationDataSize, 0);
  }
}

TEST_F(AboutTemplate, DialogTextHasSevenLinesJoinedBySingleLineFeeds) {
  const std::string& text = dialog.items[1].text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Two feeds follow each of the three sentences, 3 x 2 = 6, which makes seven lines with three of
  // them blank.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  // The last line is the site itself: scheme and host, no path, no final slash.
  std::string last = text.substr(text.rfind('\n') + 1);
  EXPECT_EQ(last, QB_SITE_ADDRESS);
  size_t scheme = last.find("://");
  ASSERT_NE(scheme, std::string::npos);
  // The search starts 3 characters on, past "://", so that the scheme's own slashes are not taken
  // for the start of a path.
  EXPECT_EQ(last.find('/', scheme + 3), std::string::npos);
  EXPECT_EQ(std::string(QB_SITE_PAGE), last + "/link");
}

TEST_F(AboutTemplate, HostPlayerCarriesTheSameCompiledResources) {
  ASSERT_EQ(host::kResourceSize, res.size());
  EXPECT_EQ(memcmp(host::kResourceData, res.data(), res.size()), 0);
}

TEST_F(AboutTemplate, TemplateCutShortAnywhereIsRefused) {
  // Every prefix of the template ends inside some field; none may be read past its end.
  for (DWORD length = 0; length < size; length++) {
    // The copy holds exactly length bytes, so a parser that reads further leaves the allocation,
    // where a memory checker can notice it. Length 0 passes an empty vector, whose data() may be
    // null.
    std::vector<BYTE> cut(data, data + length);
    host::DialogTemplate out;
    EXPECT_FALSE(host::ReadDialogTemplate(cut.data(), cut.size(), &out)) << "length " << length;
  }
}

TEST_F(AboutTemplate, ExtendedFormAndMissingResourcesAreRefused) {
  std::vector<BYTE> extended(data, data + size);
  // Written low byte first, these four bytes are the words 1 and 0xFFFF that open the extended
  // form. The rest of the template stays as it was, so the opening alone must cause the refusal.
  extended[0] = 1;
  extended[1] = 0;
  extended[2] = 0xFF;
  extended[3] = 0xFF;
  host::DialogTemplate out;
  EXPECT_FALSE(host::ReadDialogTemplate(extended.data(), extended.size(), &out));

  DWORD found = 0;
  // The first lookup has the right type with an absent id, the second the right id under another
  // type, so both parts of the key have to match.
  EXPECT_EQ(host::FindOrdinalResource(res.data(), res.size(), host::kResourceTypeDialog, 102, &found), nullptr);
  EXPECT_EQ(host::FindOrdinalResource(res.data(), res.size(), 4, IDD_ABOUT, &found), nullptr);
  // A .res cut anywhere before the dialog's last byte: the entry that would run past the end is never returned.
  size_t end = (size_t)(data - res.data()) + size;
  // Only the length argument shrinks here; the bytes beyond it are still in res. A finder that
  // ignored the length would therefore find the dialog and fail the check.
  for (size_t length = 0; length < end; length++)
    EXPECT_EQ(host::FindOrdinalResource(res.data(), length, host::kResourceTypeDialog, IDD_ABOUT, &found), nullptr)
        << "length " << length;
}

}  // namespace
