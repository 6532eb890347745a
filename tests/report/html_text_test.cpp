// Document texts built in UTF-8: the same bytes Qt's encoder makes of the
// escaped text, whatever the text holds.
#include "report/html_text.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <random>

namespace duolex {
namespace {

// The escaping as entities, then Qt's UTF-8 encoder: what the documents held
// when they were built as UTF-16 and encoded whole, a piece of markup always
// after the text (which ends a surrogate the encoder held back).
QByteArray escapedThenEncoded(const QString& text)
{
    QString escaped;
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\'': escaped += u"&#39;"; break;
        default: escaped += ch;
        }
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    escaped += QLatin1Char('<');
    return encoder.encode(escaped);
}

QByteArray bytesOf(const HtmlText& text) { return QByteArray(text.view().data(), qsizetype(text.size())); }

TEST(HtmlText, EscapedTextsAreTheBytesQtWouldWrite)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("<a href=\"x\">Tom & Jerry's</a>"),
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QString(QChar(0xD83D)),                                   // a high surrogate alone, at the end
        QString(QChar(0xDE00)) + QStringLiteral("x"),             // a low one alone, first
        QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00),   // a lone high one before a pair
        QString(QChar(0xDE00)) + QChar(0xD83D),                   // a pair the wrong way round
        QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFF) + QChar(0xD7FF) + QChar(0xE000),
    };
    for (const QString& text : cases) {
        HtmlText out;
        out.addEscaped(text);
        out += '<';
        EXPECT_EQ(bytesOf(out), escapedThenEncoded(text)) << text.toStdString();
    }
    // Random texts of every kind of unit, surrogates alone and paired.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 7);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int i = 0; i < 12; ++i) {
            const int kind = pick(random);
            const char16_t unit = kind == 0   ? char16_t(random() % 0x80)
                                  : kind == 1 ? char16_t(0x80 + random() % 0x780)
                                  : kind == 2 ? char16_t(0x800 + random() % 0xD000)
                                  : kind == 3 ? char16_t(0xD800 + random() % 0x400)
                                  : kind == 4 ? char16_t(0xDC00 + random() % 0x400)
                                              : char16_t(u"&<>\"'"[random() % 5]);
            text += QChar(unit);
        }
        HtmlText out;
        out += "<td>";
        out.addEscaped(text);
        out += '<';
        EXPECT_EQ(bytesOf(out), "<td>" + escapedThenEncoded(text));
    }
}

TEST(HtmlText, NumbersUnescapedTextsAndGrowth)
{
    HtmlText out;
    out.addNumber(0);
    out += ' ';
    out.addNumber(-9223372036854775807LL - 1);
    out += ' ';
    out.addNumber(1048576);
    out += ' ';
    out.addUnescaped(u"<b>\u00E9</b>");
    EXPECT_EQ(bytesOf(out), QByteArray("0 -9223372036854775808 1048576 <b>\xC3\xA9</b>"));
    EXPECT_TRUE(out.endsWith("</b>"));

    // Growing keeps what was there; a copy is its own; clearing keeps nothing.
    HtmlText big;
    QByteArray expected;
    for (int i = 0; i < 100000; ++i) {
        big.addNumber(i);
        big += ',';
        expected += QByteArray::number(i) + ',';
    }
    EXPECT_EQ(bytesOf(big), expected);
    HtmlText copy = big;
    big.clear();
    EXPECT_TRUE(big.isEmpty());
    big += "new";
    EXPECT_EQ(bytesOf(copy), expected);
    EXPECT_EQ(bytesOf(big), QByteArray("new"));
}

} // namespace
} // namespace duolex
