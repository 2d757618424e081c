// The exporters' descriptions: pairs split at ';', values quoted where they hold one.
#include <gtest/gtest.h>

#include "LVXDescriptionText.h"
#include "LVXInterface.h"
#include "LVXProviderDescription.h"

namespace {

// Each case parses one description and reads two keys, and a key the text lacks reads as empty, as
// type does in the first case. In the third case, spaces around '=' are dropped, the doubled
// quotes inside the quoted value collapse to one, and the ';' inside the quotes does not end the
// pair, so path is say "hi"; with its trailing ';'. The last case finds PATH through "path", skips
// the empty pair between two ';', and trims the unquoted value to plain value.
TEST(LVXProviderDescription, QuotedValuesCarryAnyText)
{
    // One description text with the path and type values it must yield.
    struct {
        std::string Text;
        std::string Path;
        std::string Type;
    } cases[] = {
        {"provider=pdfwriter; path=/tmp/a.pdf", "/tmp/a.pdf", ""},
        {"provider=pdfwriter; path=\"/tmp/a;b.pdf\"; type=x", "/tmp/a;b.pdf", "x"},
        {"path = \"say \"\"hi\"\";\" ;type=png", "say \"hi\";", "png"},
        {"path=\" padded \"", " padded ", ""},
        {"path=\"\"; type=png", "", "png"},
        {"PATH=plain value ; ; type = png ", "plain value", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TLVXProviderDescription description(c.Text);
        EXPECT_EQ(description.Value("path"), c.Path);
        EXPECT_EQ(description.Value("type"), c.Type);
    }
}

// Each text must make the constructor throw ELVXEngine whose message contains the expected
// fragment: an unclosed quote, text after a closing quote, or a pair with no '='.
TEST(LVXProviderDescription, BrokenQuotesAreRefused)
{
    struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {"provider=pdfwriter; path=\"/tmp/a;b.pdf", "缺少结尾的引号"},
        {"path=\"a\"b; type=png", "引号之后还有多余的文字"},
        {"provider=pdfwriter; path", "不是 名称=值 的形式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            TLVXProviderDescription description(c.Text);
            // Reached only when the constructor accepted a text it should have refused.
            ADD_FAILURE() << "accepted";
        } catch (const ELVXEngine& error) {
            EXPECT_NE(std::string(error.what()).find(c.Error), std::string::npos) << error.what();
        }
    }
}

// Whatever a path holds, written with LVXDescriptionValue it reads back the same.
TEST(LVXProviderDescription, WrittenValuesReadBackUnchanged)
{
    for (const std::string path :
         {"/home/用户/报表.pdf", "/tmp/a;b/c.pdf", "/tmp/\"quoted\".pdf", " lead", "trail\t",
          "=x;y=z", "\"", ";", ""}) {
        SCOPED_TRACE(path);
        const std::string text =
            "provider=pdfwriter; path=" + LVXDescriptionValue(path) + "; type=png";
        const TLVXProviderDescription description(text);
        EXPECT_EQ(description.Value("path", "<none>"), path);
        EXPECT_EQ(description.Value("type"), "png");
    }
    // Plain paths stay as they were, so older descriptions look the same.
    EXPECT_EQ(LVXDescriptionValue("/tmp/报表 1.pdf"), "/tmp/报表 1.pdf");
}

}  // namespace
