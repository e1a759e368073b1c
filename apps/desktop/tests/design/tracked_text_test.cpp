/*
 * Checks how tracked text is measured, wrapped and painted, mostly with numbers that follow from a
 * 24 px bold style. Results are compared with hand-worked sums, with QTextLayout for line breaks
 * and pixels, and with hb-shape for plain widths. The app's fonts are loaded before each test,
 * since a substitute for Rubik would change the widths. The HarfBuzz test also needs the hb-shape
 * program on the path and the font file in the assets output folder.
 */
#include "design/tracked_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <memory>

#include "design/fonts.h"

namespace vorlamen::design {
namespace {

class TrackedTextTest : public ::testing::Test {
  protected:
    // Runs before each test, so load_app_fonts() has to succeed on repeated calls in one process.
    // A failure here makes GoogleTest skip the test body.
    void SetUp() override { ASSERT_TRUE(load_app_fonts()); }

    // Size 24, weight 700 and line height 28; the expected numbers below depend on them.
    TextStyle title{QStringLiteral("Rubik"), 24, 700, 28, Qt::white};
};

TEST_F(TrackedTextTest, SpacingOncePerCharacter) {
    const QString line = QStringLiteral("Twenty chars of text");
    ASSERT_EQ(line.size(), 20);
    const double plain = tracked_width(line, title, 0);
    const double spaced = tracked_width(line, title, -0.01);
    // Tracking is a fraction of the font size: 0.01 * 24 = 0.24 px per character, and 20 * 0.24 =
    // 4.8. The last character is spaced too; spacing only between characters would give 19 * 0.24
    // = 4.56.
    EXPECT_NEAR(plain - spaced, 4.8, 1e-6);
    // The tenth character starts after nine spacings.
    EXPECT_NEAR(tracked_character_x(line, title, 0, 9) - tracked_character_x(line, title, -0.01, 9),
                2.16, 1e-6);

    const TrackedLayout layout = layout_tracked_text(line, title, -0.01);
    // The layout reports the spacing in pixels, already multiplied by the size: -0.01 * 24 =
    // -0.24.
    EXPECT_NEAR(layout.spacing, -0.24, 1e-9);
    EXPECT_NEAR(layout.width, spaced, 1e-9);
}

TEST_F(TrackedTextTest, GreedyWrapJoinsWordsWithSingleSpaces) {
    // The double space, tab and newline must each act as one ordinary gap between words, and the
    // long word is wider than the wrap width by itself.
    const QString text = QStringLiteral(
        "Unlock  the vault\ton this\ncomputer with its master password "
        "Antidisestablishmentarianismantidisestablishment end");
    const TrackedLayout layout = layout_tracked_text(text, title, -0.01, 324.0);
    ASSERT_GE(layout.lines.size(), 3u);
    QStringList words;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        SCOPED_TRACE(layout.lines[i].toStdString());
        EXPECT_FALSE(layout.lines[i].contains(QStringLiteral("  ")));
        EXPECT_FALSE(layout.lines[i].contains(u'\t'));
        // A line may pass the limit only when it is a single word, as words are not split here.
        const bool one_word = !layout.lines[i].contains(u' ');
        EXPECT_TRUE(layout.widths[i] <= 324.0 || one_word);
        // Greedy: the next line's first word would not have fitted.
        if (i + 1 < layout.lines.size()) {
            // Gives the text up to the first space, or the whole line when it has none.
            const QString next_word = layout.lines[i + 1].section(u' ', 0, 0);
            EXPECT_GT(tracked_width(layout.lines[i] + u' ' + next_word, title, -0.01), 324.0);
        }
        words += layout.lines[i].split(u' ');
    }
    // Joining the lines again shows that no word was lost, repeated or moved; simplified() trims
    // the text and turns each run of whitespace into one space.
    EXPECT_EQ(words.join(u' '), text.simplified());
    EXPECT_TRUE(
        layout.lines.size() > 0 && std::ranges::any_of(layout.lines, [](const QString& line) {
            return line == QStringLiteral("Antidisestablishmentarianismantidisestablishment");
        }));
    EXPECT_GT(layout.width, 324.0);  // the long word stays whole
}

TEST_F(TrackedTextTest, HeightsAndEmptyText) {
    // Empty text still takes up one line of full height, with or without a wrap width.
    for (std::optional<double> wrap : {std::optional<double>(), std::optional<double>(324.0)}) {
        const TrackedLayout empty = layout_tracked_text(QString(), title, -0.01, wrap);
        ASSERT_EQ(empty.lines.size(), 1u);
        EXPECT_EQ(empty.width, 0);
        EXPECT_EQ(empty.height, 28);
    }
    TextStyle odd = title;
    // Three lines of 27.6 add up to 82.8, which would round up to 83. The expected 84 comes from
    // rounding each line to 28 before multiplying.
    odd.line_height = 27.6;
    // A wrap width of 1 px is narrower than any of the words, so each one gets its own line.
    const TrackedLayout three =
        layout_tracked_text(QStringLiteral("one two three"), odd, -0.01, 1.0);
    ASSERT_EQ(three.lines.size(), 3u);
    EXPECT_EQ(three.height, 84);
    const TrackedText widget(QStringLiteral("one two three"), odd, -0.01, 1.0);
    EXPECT_EQ(widget.sizeHint().height(), 84);
}

TEST_F(TrackedTextTest, HostileTextLaysOut) {
    const QString long_word(10'000, u'x');
    // Covers a word far wider than the limit, whitespace alone, a combining accent with a
    // direction override and joined emoji, and markup. Even whitespace alone must give at least
    // one line.
    for (const QString& text :
         {long_word, QStringLiteral("\n\n\t "),
          QStringLiteral("e\u0301\u202Eabc 👩‍👩‍👧 x"), QStringLiteral("<img src=x>")}) {
        const TrackedLayout layout = layout_tracked_text(text, title, -0.01, 324.0);
        EXPECT_GE(layout.lines.size(), 1u);
    }
    TextLabel label(QStringLiteral("<b>x</b>"), title);
    // The tags count as plain characters: three for the opening tag, one for x and four for the
    // closing tag.
    EXPECT_EQ(label.text().size(), 8);
    // At its own hinted width a label keeps to one line.
    for (const char* text :
         {"Shortcut", "Recording", "A hint under the field", "Wrong master password."}) {
        SCOPED_TRACE(text);
        TextLabel one(text, TextStyle{QStringLiteral("Rubik"), 14, 400, 18, Qt::white});
        // The hint is in whole pixels while text widths are fractional. A hint rounded below the
        // text's width would wrap the label and give 36 instead of 18.
        EXPECT_EQ(one.heightForWidth(one.sizeHint().width()), 18);
    }
    EXPECT_GE(label.heightForWidth(10), 28);
    // A line separator holds at any width; one pixel short of the text's width still wraps.
    const TextStyle body{QStringLiteral("Rubik"), 14, 400, 18, Qt::white};
    TextLabel broken(QStringLiteral("first\u2028second"), body);
    EXPECT_EQ(broken.heightForWidth(2000), 36);
    TextLabel sentence(QStringLiteral("Clear what was copied after a while"), body);
    const int natural = sentence.sizeHint().width();
    EXPECT_EQ(sentence.heightForWidth(natural + 1), 18);
    EXPECT_EQ(sentence.heightForWidth(natural - 1), 36);
}

// Lines broken from the one shaping fall where Qt's own wrap puts them, and are painted as
// measured, at every width narrower than the text.
TEST_F(TrackedTextTest, WrappedTextBreaksWhereQtWraps) {
    const TextStyle body{QStringLiteral("Rubik"), 14, 400, 20, Qt::black};
    // Builds the reference layout with Qt alone. It is returned through a pointer because
    // QTextLayout cannot be copied or moved.
    const auto qt_lines = [&body](const QString& text, int width) {
        auto layout = std::make_unique<QTextLayout>(text, design_font(body));
        QTextOption option;
        // Breaks inside a word only when the word does not fit on a line by itself.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        // createLine() gives an invalid line once the text is used up. The width must be set
        // before the next call, as it decides how much text this line takes.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
        }
        layout->endLayout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            // Centers ascent plus descent in the 20 px line: a sum of 17 leaves 1.5 px above. The
            // 20 must match body's line height, or the pixel comparison fails.
            line.setPosition(QPointF(0, i * 20 + (20 - (line.ascent() + line.descent())) / 2));
        }
        return layout;
    };
    const auto image = [](int width, int lines) {
        // The extra 40 columns and 4 rows keep glyphs that overhang the text area inside the
        // compared picture.
        QImage picture(width + 40, lines * 20 + 4, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        return picture;
    };
    for (const QString& text :
         {QStringLiteral("Compares only a scrambled piece of each password with known breaches. "
                         "No password leaves this computer."),
          QStringLiteral("Ação rápida: até   três espaços, e-mails e URLs/longas vão juntos"),
          QStringLiteral("Antidisestablishmentarianism breaks anywhere when it must"),
          // "fi" and "ff" are one glyph each in Rubik.
          QStringLiteral("On a clear sign-in form, the extension fills it and signs you in. Hold "
                         "Alt while picking to only fill; an offer of fifty affixes.")}) {
        SCOPED_TRACE(text.toStdString());
        WrappedText wrapped(text, body);
        // At its own width the text is one line, even where Qt would push a last glyph that
        // overhangs by a fraction of a pixel onto a line of its own.
        EXPECT_EQ(wrapped.line_count(wrapped.natural_width()), 1);
        // Stops more than a pixel short of the natural width, because close to it Qt may move the
        // last glyph to a new line where WrappedText keeps one.
        for (int width = 12; width < wrapped.natural_width() - 1; width += 5) {
            SCOPED_TRACE(width);
            const auto reference = qt_lines(text, width);
            // Fatal on a mismatch, since both images are sized from the reference's line count.
            ASSERT_EQ(wrapped.line_count(width), reference->lineCount());
            QImage ours = image(width, reference->lineCount());
            QImage theirs = ours.copy();
            {
                // The inner block ends the painter before the image is compared.
                QPainter painter(&ours);
                wrapped.paint(painter, QPointF(0, 0), width);
            }
            {
                QPainter painter(&theirs);
                // QTextLayout draws with the painter's pen, so it has to match the black in body.
                painter.setPen(Qt::black);
                reference->draw(&painter, QPointF(0, 0));
            }
            EXPECT_TRUE(ours == theirs);
        }
    }
}

}  // namespace
}  // namespace vorlamen::design

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace vorlamen::design {
namespace {

// HarfBuzz's own shaper (hb-shape) gives the plain advances independently of Qt.
double harfbuzz_width(const QString& font_file, const QString& text, int size_px) {
    QProcess shape;
    // The font size is scaled by 100 to keep hundredths of a pixel in whole-number advances: 24 px
    // is shaped at 2400, and the sum is divided by 100 at the end.
    shape.start("hb-shape", {"--font-size=" + QString::number(size_px * 100),
                             "--output-format=json", "--no-glyph-names", font_file, text});
    // waitForFinished() also returns false when the program could not be started. ASSERT cannot be
    // used in a function that returns a value, so the failure is recorded and 0 returned.
    if (!shape.waitForFinished(30'000) || shape.exitCode() != 0) {
        ADD_FAILURE() << "hb-shape failed: " << shape.readAllStandardError().toStdString();
        return 0;
    }
    double advance = 0;
    // Sums over glyphs, not characters, so a ligature counts once. Output that is not a JSON array
    // adds nothing, and the width of 0 then fails the caller's comparison.
    for (const QJsonValue& glyph : QJsonDocument::fromJson(shape.readAllStandardOutput()).array()) {
        advance += glyph.toObject().value("ax").toDouble();
    }
    return advance / 100;
}

TEST_F(TrackedTextTest, PlainWidthsMatchHarfBuzz) {
    for (const QString& text :
         {QStringLiteral("Twenty chars of text"), QStringLiteral("Ação ç İstanbul Łódź")}) {
        SCOPED_TRACE(text.toStdString());
        // The bold file and size 24 must stay in step with title's weight and size.
        const double reference =
            harfbuzz_width(VORLAMEN_ASSETS_OUT "/fonts/Rubik-Bold.ttf", text, 24);
        EXPECT_NEAR(tracked_width(text, title, 0), reference, 0.25);
        // size() counts UTF-16 units, which equals the number of characters here: 20 units take
        // off 20 * 0.24 = 4.8 px. An accent stored as a separate code point would be counted as
        // well.
        EXPECT_NEAR(tracked_width(text, title, -0.01), reference - 0.24 * text.size(), 0.25);
    }
}

}  // namespace
}  // namespace vorlamen::design
