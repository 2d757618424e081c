/*
 * Tests the four character key filters and the float-text check, first as plain functions and then
 * installed on real widgets. The character-class table is checked against both the in-place filter
 * function, which zeroes a rejected character, and KeyPasses. A sweep over all 256 byte values
 * then checks that every byte the table does not let through is zeroed. CheckFloatText cases check
 * its result and that exactly one message appears on failure. The fixture tests install a filter
 * on a QLineEdit or QSpinBox that is shown with focus, then drive typing and paste keys through
 * QTest.
 */
#include "CheckIllegalChar.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <string>
#include <utility>

#include "ScriptedPrompts.h"

namespace {

using TFilterFunction = void (*)(char&);

// Ties a TKeyFilter value to its in-place filter function, with a name used only in failure
// messages.
struct TFilterKind {
    TKeyFilter Kind;
    TFilterFunction Function;
    const char* Name;
};

// The row order here is the column order of Passes below: index f picks Passes[f]. Reordering or
// adding a filter means changing every row of CharacterClasses too.
const TFilterKind Filters[] = {
    {TKeyFilter::Integer, FilterInteger, "Integer"},
    {TKeyFilter::UnsignedDecimal, FilterUnsignedDecimal, "UnsignedDecimal"},
    {TKeyFilter::SignedDecimal, FilterSignedDecimal, "SignedDecimal"},
    {TKeyFilter::Expression, FilterExpression, "Expression"},
};

// Characters of one kind and whether each filter (in the order above) lets them through.
struct TCharacterClass {
    std::string Characters;
    // One flag per row of Filters. A filter lets a character through by leaving it unchanged and
    // rejects it by setting it to 0.
    bool Passes[4];
};

// Each filter is wider than the one before: digits plus backspace and carriage return pass all
// four, '.' passes from UnsignedDecimal on, '-' from SignedDecimal on, and operators and
// parentheses pass only Expression.
const TCharacterClass CharacterClasses[] = {
    {"0123456789", {true, true, true, true}},
    {"\b\r", {true, true, true, true}},
    {".", {false, true, true, true}},
    {"-", {false, false, true, true}},
    {"()*+/", {false, false, false, true}},
    {",", {false, false, false, false}},
    {"aezAEZ", {false, false, false, false}},
    {" \t", {false, false, false, false}},
    // Ctrl+V, Ctrl+C, Ctrl+X, Ctrl+A, Escape, line feed, delete.
    {std::string("\x16\x03\x18\x01\x1b\n\x7f"), {false, false, false, false}},
    {"=eE%#_", {false, false, false, false}},
};

TEST(KeyFilters, EachFilterLetsThroughExactlyItsCharacters)
{
    for (const auto& characterClass : CharacterClasses) {
        for (char c : characterClass.Characters) {
            for (std::size_t f = 0; f < std::size(Filters); ++f) {
                const TFilterKind& filter = Filters[f];
                bool expected = characterClass.Passes[f];
                // The filter rewrites its argument, so it gets a copy; c stays intact for the
                // comparison and the messages.
                char key = c;
                filter.Function(key);
                // For example, FilterInteger on '.' must leave key at 0, while FilterExpression on
                // '(' must leave it as '('.
                EXPECT_EQ(key, expected ? c : 0)
                    << filter.Name << " on character " << static_cast<int>(c);
                EXPECT_EQ(KeyPasses(filter.Kind, c), expected)
                    << filter.Name << " on character " << static_cast<int>(c);
            }
        }
    }
}

TEST(KeyFilters, DropEveryOtherSingleByteCharacter)
{
    // Every byte not listed in the table is dropped by all four filters.
    std::string listed;
    // Collects only characters that pass at least one filter. The all-false classes are left out,
    // so the sweep below checks them again.
    for (const auto& characterClass : CharacterClasses)
        for (std::size_t f = 0; f < std::size(Filters); ++f)
            if (characterClass.Passes[f])
                listed += characterClass.Characters;
    // Casting 0..255 to char covers every single-byte value, including those that are negative
    // where char is signed.
    for (int code = 0; code < 256; ++code) {
        char c = static_cast<char>(code);
        if (listed.find(c) != std::string::npos)
            continue;
        for (const auto& filter : Filters) {
            char key = c;
            filter.Function(key);
            EXPECT_EQ(key, 0) << filter.Name << " on character " << code;
        }
    }
}

struct TFloatTextCase {
    const char* Text;
    bool Passes;
};

// A leading '.' fails but a trailing one ("12.") passes, and empty or blank text passes. The last
// five cases hold characters the key filters would drop but that a paste can bring in.
const TFloatTextCase FloatTextCases[] = {
    {"-", false},
    {"5-", false},
    {"--5", false},
    {".5", false},
    {"-.5", false},
    {"1.2.3", false},
    {"1.-2", false},
    {"-12.5", true},
    {"0.75", true},
    {"12.", true},
    {"", true},
    {"   ", true},
    // Pasted through the context menu, past the key filters.
    {"abc", false},
    {"1e5", false},
    {"12a", false},
    {"1,5", false},
    {"(12+3)*2", false},
};

TEST(CheckFloatText, ShowsItsMessageExactlyWhenTheTextFails)
{
    for (const auto& c : FloatTextCases) {
        // A fresh scope per case, so the prompts of one case are not counted in the next.
        TScriptedPromptsScope scope;
        EXPECT_EQ(CheckFloatText(QString::fromUtf8(c.Text)), c.Passes) << '"' << c.Text << '"';
        QStringList expected;
        if (!c.Passes)
            expected << QStringLiteral("输入的浮点数不合法");
        EXPECT_EQ(scope.Prompts.Messages(), expected) << '"' << c.Text << '"';
        // Also compares the count of everything shown, so no other prompt may appear beside the
        // expected message.
        EXPECT_EQ(scope.Prompts.Shown.size(), expected.size()) << '"' << c.Text << '"';
    }
}

TEST(CheckFloatText, FullWidthDigitsAreNotDigits)
{
    TScriptedPromptsScope scope;
    // Full-width digits count as digits in Unicode, but the check must still refuse them and show
    // one message.
    EXPECT_FALSE(CheckFloatText(QStringLiteral("１２")));
    EXPECT_EQ(scope.Prompts.Messages().size(), 1);
}

// A line edit on screen with the keyboard focus, as the user meets it.
struct KeyFilterTest : ::testing::Test {
    QWidget Window;
    // Shows the parent window, makes it active and gives the control focus, so keys reach it as
    // they would from a user.
    void Show(QWidget* control)
    {
        Window.show();
        QApplication::setActiveWindow(&Window);
        control->setFocus();
    }
    static void PutOnClipboard(const QString& text) { QApplication::clipboard()->setText(text); }
};

TEST_F(KeyFilterTest, TypedCharactersOutsideTheFilterAreDropped)
{
    struct TTypingCase {
        TKeyFilter Kind;
        const char* Typed;
        const char* Shown;
    };
    const TTypingCase cases[] = {
        {TKeyFilter::Integer, "1a2 b.3,-x", "123"},
        {TKeyFilter::UnsignedDecimal, "-12.5e", "12.5"},
        {TKeyFilter::SignedDecimal, "-1.5x+", "-1.5"},
        {TKeyFilter::Expression, "(12+3)*2/1,5 a", "(12+3)*2/15"},
    };
    for (const auto& c : cases) {
        // Each case uses its own edit and deletes it at the end, so the next case starts with
        // empty text.
        auto* edit = new QLineEdit(&Window);
        InstallKeyFilter(edit, c.Kind);
        Show(edit);
        QTest::keyClicks(edit, QString::fromUtf8(c.Typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.Shown)) << c.Typed;
        delete edit;
    }
}

// Editing keys arrive as Qt key codes rather than characters and must still work: "1234", then
// Backspace gives "123", Home and Delete give "23", Right and 9 give "293", and End, Left and 7
// give "2973".
TEST_F(KeyFilterTest, EditingKeysStillWork)
{
    auto* edit = new QLineEdit(&Window);
    InstallKeyFilter(edit, TKeyFilter::Integer);
    Show(edit);
    QTest::keyClicks(edit, "1234");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "123");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "23");
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(edit->text(), "293");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "2973");
}

TEST_F(KeyFilterTest, KeyboardPasteDoesNothing)
{
    PutOnClipboard(QStringLiteral("12"));
    const std::pair<Qt::Key, Qt::KeyboardModifier> pasteKeys[] = {
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Insert, Qt::ShiftModifier},
    };
    for (const auto& [key, modifier] : pasteKeys) {
        // The same key pastes into an edit without a filter, so the clipboard is there.
        auto* plain = new QLineEdit(&Window);
        Show(plain);
        QTest::keyClick(plain, key, modifier);
        ASSERT_EQ(plain->text(), "12") << key;

        // "5" is typed first, so a paste that was dropped can be told apart from an edit that
        // takes no input at all.
        auto* filtered = new QLineEdit(&Window);
        InstallKeyFilter(filtered, TKeyFilter::Expression);
        Show(filtered);
        QTest::keyClicks(filtered, "5");
        QTest::keyClick(filtered, key, modifier);
        EXPECT_EQ(filtered->text(), "5") << key;
        delete plain;
        delete filtered;
    }
}

// The filter also works on a spin box: "4x-2" becomes "42", Up steps the value to 43, and End plus
// Backspace leaves "4".
TEST_F(KeyFilterTest, FiltersWhatIsTypedIntoASpinBox)
{
    auto* spin = new QSpinBox(&Window);
    spin->setRange(0, 1000);
    InstallKeyFilter(spin, TKeyFilter::Integer);
    Show(spin);
    spin->selectAll();
    QTest::keyClicks(spin, "4x-2");
    EXPECT_EQ(spin->text(), "42");
    PutOnClipboard(QStringLiteral("7"));
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->text(), "42");
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 43);
    QTest::keyClick(spin, Qt::Key_End);
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(spin->text(), "4");
}

}  // namespace
