/*
 * Pins the JSON that GUI records and widget tree nodes are turned into. Records are built field by
 * field, turned into a JSON value and then into one line of text, which is compared as text where
 * order matters and parsed back where only values do. A second writer that appends the line
 * straight to a string is held to the same bytes. The remaining tests cover what must not leak or
 * break a line: passwords become stars, invalid UTF-8 is replaced, and control characters are
 * escaped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/toolkit/mask.hpp"
#include "toolkits/nocui/json.hpp"

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;
using nlohmann::json;

TEST(RecordJson, LineHasEveryFieldButAInDeclarationOrder) {
    // A gets a value of its own, so that it would show up in the line if it were written.
    const Action rec{.ActionType = ActionType::Add,
                     .WidgetType = WidgetType::Button,
                     .WidgetId = 5,
                     .ParentId = 1,
                     .Text = "Go \"now\"",
                     .Name = "go",
                     .B = true,
                     .I = -3,
                     .S = "s",
                     .X = 1,
                     .Y = 2,
                     .W = 3,
                     .H = 4,
                     .AtW = 5,
                     .AtH = 6,
                     .Margin = true,
                     .Expand = true,
                     .A = 42,
                     .Password = false};
    // Compared as raw text because parsing into nlohmann::json sorts the keys and would hide a
    // change of order.
    EXPECT_EQ(nocui::line(nocui::recordJson(rec, false)),
              R"({"ActionType":"Add","WidgetType":"Button","WidgetId":5,"ParentId":1,)"
              R"("Text":"Go \"now\"","Name":"go","B":true,"I":-3,"S":"s","X":1,"Y":2,)"
              R"("W":3,"H":4,"AtW":5,"AtH":6,"Margin":true,"Expand":true,"Password":false})");
}

TEST(RecordJson, KindsAreWrittenByName) {
    struct Case {
        Action rec;
        // Held as JSON values so that one table can expect a name for known kinds and a plain
        // number for unknown ones.
        json type;
        json kind;
    };
    const std::vector<Case> cases = {
        {{.ActionType = ActionType::InitToolkit}, "InitToolkit", "Unknown"},
        {{.ActionType = ActionType::CloseToolkit}, "CloseToolkit", "Unknown"},
        {{.ActionType = ActionType::User, .WidgetType = WidgetType::Window}, "User", "Window"},
        {{.ActionType = ActionType::UserQuit}, "UserQuit", "Unknown"},
        {{.ActionType = ActionType::EnableDebug}, "EnableDebug", "Unknown"},
        {{.ActionType = ActionType::Set, .WidgetType = WidgetType::Flag}, "Set", "Flag"},
        {{.ActionType = ActionType::Dump, .WidgetType = WidgetType::Stdout}, "Dump", "Stdout"},
        {{.ActionType = ActionType::Unpad, .WidgetType = WidgetType::Spinner}, "Unpad", "Spinner"},
        // Values from a newer library: the number, rather than an error text.
        {{.ActionType = static_cast<ActionType>(99), .WidgetType = static_cast<WidgetType>(-4)}, 99, -4},
    };
    for (const auto& c : cases) {
        const auto j = json::parse(nocui::line(nocui::recordJson(c.rec, false)));
        EXPECT_EQ(j["ActionType"], c.type);
        EXPECT_EQ(j["WidgetType"], c.kind);
        // The 18 keys are those spelled out in the full line of the previous test; a field added
        // to the record output has to be counted here too.
        EXPECT_EQ(j.size(), 18u);
        EXPECT_FALSE(j.contains("A"));
    }
}

TEST(PasswordMask, OneStarPerCharacterAndPerUnreadableByte) {
    // A well-formed sequence gives one star, and a byte that belongs to none gives one of its own.
    // The first umlaut case has ten bytes but eight characters, hence eight stars; in the last
    // case three bytes make one character and the leftover byte adds a second star.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abc", "***"},
        {"p\xc3\xa4ssw\xc3\xb6rd", "********"},  // two-byte letters
        {"\xf0\x9f\x94\x91x", "**"},             // a four-byte symbol
        {"\xff\xfe", "**"},                      // not UTF-8 at all
        {"a\x80\x80", "***"},                    // stray continuation bytes
        {"\x80", "*"},                           // never empty for a typed byte
        {"\xc3", "*"},                           // a sequence cut short
        {"\xe2\x82", "**"},                      // each byte of a cut one
        {"\xc0\xaf", "**"},                      // an overlong form
        {"\xed\xa0\x80", "***"},                 // a surrogate
        {"\xf4\x90\x80\x80", "****"},            // past U+10FFFF
        {"\xe2\x82\xac\x82", "**"},              // a euro sign, then a stray byte
    };
    for (const auto& [clear, masked] : cases) {
        EXPECT_EQ(gui::passwordMask(clear), masked) << clear;
    }
}

TEST(RecordJson, MaskedRecordHidesTextAndSOnly) {
    const Action rec{.ActionType = ActionType::SetText,
                     .WidgetType = WidgetType::Textbox,
                     .WidgetId = 3,
                     .Text = "hunter2",
                     .Name = "pw",
                     .S = "hunter2",
                     .Password = true};
    const std::string out = nocui::line(nocui::recordJson(rec, true));
    // Searching the whole line first catches the password in any field, not just in the two that
    // are checked below.
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    const auto j = json::parse(out);
    // Seven stars for the seven characters of the text, so the length stays visible.
    EXPECT_EQ(j["S"], "*******");
    EXPECT_EQ(j["Text"], "*******");
    EXPECT_EQ(j["Name"], "pw");
}

TEST(RecordJson, InvalidUtf8IsReplacedNotThrown) {
    // Three ways to be invalid: a byte that cannot occur in UTF-8, a lead byte with nothing after
    // it, and an encoded surrogate. The library's dump throws on such text unless told to replace
    // it.
    const Action rec{.Text = "a\xff", .Name = "\xc3", .S = "\xed\xa0\x80"};
    std::string out;
    ASSERT_NO_THROW(out = nocui::line(nocui::recordJson(rec, false)));
    const auto j = json::parse(out);  // and the result is valid JSON
    // The three expected bytes are U+FFFD, the replacement character, standing in for the single
    // bad byte.
    EXPECT_EQ(j["Text"], "a\xef\xbf\xbd");
}

TEST(RecordJson, TheRecordLogsOwnWriterGivesTheSameLine) {
    // The record log writes its lines without building the JSON value; they
    // must be the library's lines byte for byte.
    const std::vector<std::pair<Action, bool>> cases = {
        {{.ActionType = ActionType::Add,
          .WidgetType = WidgetType::Button,
          .WidgetId = 5,
          .ParentId = 1,
          .Text = "Go \"now\"",
          .Name = "go",
          .B = true,
          .I = -3,
          .S = "s",
          .X = 1,
          .Y = 2,
          .W = 3,
          .H = 4,
          .AtW = 5,
          .AtH = 6,
          .Margin = true,
          .Expand = true,
          .A = 42},
         false},
        {{.ActionType = ActionType::SetText,
          .WidgetType = WidgetType::Label,
          .WidgetId = INT64_MIN,
          .ParentId = INT64_MAX,
          .Text = "tab\tnl\nesc\x1b del\x7f back\\slash",
          .Name = "<&>"},
         false},
        {{.Text = "a\xff", .Name = "\xc3", .S = "\xed\xa0\x80"}, false},  // invalid UTF-8
        {{.Text = "gr\xc3\xbc\xc3\x9f \xe2\x80\xa8", .Name = "\xf0\x9f\x94\x91"}, false},
        {{.ActionType = ActionType::Set,
          .WidgetType = WidgetType::Textbox,
          .Text = "hunter2",
          .S = "p\xc3\xa4ss",
          .Password = true},
         true},
        {{.ActionType = static_cast<ActionType>(99), .WidgetType = static_cast<WidgetType>(-4)}, false},
        {{.ActionType = ActionType::UserQuit}, false},
    };
    // The table includes INT64_MIN, which has no positive counterpart, so a digit writer that
    // simply negates its input would overflow on it.
    for (const auto& [rec, masked] : cases) {
        SCOPED_TRACE(rec.Text);
        // Text already in the buffer shows that the writer appends and does not overwrite.
        std::string out = "before ";
        nocui::appendRecordLine(out, rec, masked);
        EXPECT_EQ(out, "before " + nocui::line(nocui::recordJson(rec, masked)));
    }
}

// The log keeps a text exactly, markup and controls included, and a line of
// it holds no control byte that could act on a terminal showing the file.
TEST(RecordJson, TextsAreKeptExactlyAndControlsEscaped) {
    // The explicit length of 27 keeps the NUL and the "!" after it; built from the literal alone,
    // the string would stop at "end".
    const std::string text = std::string("<h1>x</h1>\x1B[2J\x1B]0;t\x07\r\nend\0!", 27);
    const Action rec{.Text = text, .S = text};
    const std::string out = nocui::line(nocui::recordJson(rec, false));
    for (const char c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without the cast. The check also means that the line carries no newline at its end.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "a raw control in " << out;
    }
    const auto j = json::parse(out);
    EXPECT_EQ(j["Text"], text);
    EXPECT_EQ(j["S"], text);
}

TEST(NodeJson, ShowsTheNodeWithChoicesOnlyForDropDowns) {
    // Fields left out here, such as B, X and shown, keep their defaults, which the expected JSON
    // spells out.
    nocui::Node drop{.id = 4,
                     .parent = 1,
                     .kind = WidgetType::Combobox,
                     .name = "zone",
                     .text = "b",
                     .S = "b",
                     .AtW = 2,
                     .AtH = 3,
                     .enabled = false,
                     .choices = {"a", "b"}};
    // Both sides are parsed, so key order is not pinned for nodes as it is for records. AtW and
    // AtH come out together as "cell", here [2,3].
    EXPECT_EQ(json::parse(nocui::line(nocui::nodeJson(drop))),
              json::parse(R"({"id":4,"parent":1,"kind":"Combobox","name":"zone","text":"b",
                  "S":"b","B":false,"I":0,"X":0,"Y":0,"cell":[2,3],"enabled":false,
                  "shown":true,"password":false,"choices":["a","b"]})"));

    // For other kinds the key is absent altogether, not present with an empty list.
    const nocui::Node button{.id = 5, .kind = WidgetType::Button};
    EXPECT_FALSE(nocui::nodeJson(button).contains("choices"));
}

TEST(NodeJson, PasswordEntryShowsItsValueMasked) {
    const nocui::Node entry{.id = 6,
                            .kind = WidgetType::Textbox,
                            .name = "secret",
                            .text = "hunter2",
                            .S = "hunter2",
                            .X = 1,
                            .password = true};
    // No masking argument is passed here: the node's own password flag decides. treeJson gives an
    // array, hence the at(0) below.
    const auto out = nocui::line(nocui::treeJson({entry}));
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    const auto j = json::parse(out).at(0);
    EXPECT_EQ(j["S"], "*******");
    EXPECT_EQ(j["text"], "*******");
    EXPECT_EQ(j["password"], true);
}

}  // namespace
