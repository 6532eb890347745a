/*
 * Tests how password-protected workbooks load. Each encrypted fixture is loaded through a
 * PasswordProvider built by ScriptedPasswords, which hands out answers in order and records every
 * PasswordRequest. The cells are then compared with those of an unencrypted counterpart through
 * cellsOf. Refusals come out as PasswordRefused, whose text and wrong() flag are checked, and any
 * other Failure is told apart from them. Header parsing is tested by building OoxmlDecryption and
 * BiffDecryption straight from crafted bytes, with no password. A further test points TMPDIR at an
 * empty folder to show that no decrypted data is written to disk.
 */
#include "common/failure.h"
#include "engine/cell_text.h"
#include "support/test_support.h"
#include "workbook/crypto/biff_decryption.h"
#include "workbook/crypto/ooxml_decryption.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Every cell of two workbooks as text, kind and comparison text.
QStringList cellsOf(const WorkbookData& workbook)
{
    // Each sheet adds a "# name" line before its cells, so equal cells on differently named or
    // ordered sheets still compare as different.
    QStringList cells;
    for (int s = 0; s < workbook.sheetCount(); ++s) {
        const SheetData& sheet = workbook.sheet(s);
        cells << QStringLiteral("# %1").arg(sheet.name());
        const CellBounds& bounds = sheet.bounds();
        // An empty sheet has no cells to scan but keeps its name line, so the sheet count still
        // shows in the comparison.
        if (bounds.isEmpty())
            continue;
        for (std::uint32_t row = bounds.firstRow; row <= bounds.lastRow; ++row)
            for (std::uint32_t column = bounds.firstColumn; column <= bounds.lastColumn; ++column) {
                const CellValue value = workbook.value(sheet, row, column);
                if (!value.isEmpty())
                    cells << QStringLiteral("%1,%2 %3 %4").arg(row).arg(column).arg(int(value.type)).arg(CompareCellText(value, test::englishTexts()));
            }
    }
    return cells;
}

// A provider that gives the answers in turn (nothing once they run out) and
// records what it was asked.
struct ScriptedPasswords {
    std::vector<std::optional<QString>> answers;
    std::vector<PasswordRequest> asked {};

    PasswordProvider provider()
    {
        // The lambda captures this: the ScriptedPasswords must outlive every call of the provider
        // it returns.
        return [this](const PasswordRequest& request) -> std::optional<QString> {
            asked.push_back(request);
            // The nth request gets answers[n − 1]. Once they run out the provider cancels, so with
            // two answers the third request gets nullopt.
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : std::nullopt;
        };
    }
};

QString refusal(const QString& path, bool wrong)
{
    // Builds the exact message expected from PasswordRefused, the wording chosen by whether a
    // wrong password was given.
    return QStringLiteral("Cannot open \"%1\": the workbook is password-protected and %2.")
        .arg(path, wrong ? QStringLiteral("the password given is wrong") : QStringLiteral("needs its password"));
}

// What loading fails with, as PasswordRefused: its text, or "" when it opens
// or fails otherwise.
QString refusedWith(const QString& path, const PasswordProvider& passwords, bool* wrong = nullptr)
{
    try {
        loadWorkbook(path, passwords);
    } catch (const PasswordRefused& refused) {
        if (wrong)
            *wrong = refused.wrong();
        return refused.description();
    } catch (const Failure& failure) {
        // The prefix keeps a failure of another kind from ever equalling a refusal text.
        return QStringLiteral("other failure: ") + failure.description();
    }
    // An empty string means the workbook opened.
    return QString();
}

struct EncryptedFixture {
    const char* file;
    const char* plain;
};

// Each scheme: with the right password it reads the cells of the same
// workbook unencrypted; without one it needs it; with a wrong one the
// provider is asked again, told so, and a cancel then says it is wrong.
TEST(Encryption, EachSchemeOpensWithItsPasswordAsTheSameWorkbookUnencrypted)
{
    const EncryptedFixture fixtures[] = {
        {"encrypted-xor.xls", "values.xls"},           {"encrypted-xor-95.xls", "values-95.xls"},
        {"encrypted-rc4.xls", "values.xls"},           {"encrypted-cryptoapi.xls", "values.xls"},
        {"encrypted-cryptoapi-40.xls", "values.xls"},  {"encrypted-agile.xlsx", "values.xlsx"},
        {"encrypted-standard.xlsx", "values.xlsx"},    {"standard-aes192.xlsx", "values.xlsx"},
        {"standard-aes256.xlsx", "values.xlsx"},       {"agile-aes128-sha1.xlsx", "values.xlsx"},
        {"agile-aes192-sha384.xlsx", "values.xlsx"},   {"agile-aes256-sha256-cfb.xlsx", "values.xlsx"},
        {"agile-rc2-md5.xlsx", "values.xlsx"},         {"agile-des-sha256.xlsx", "values.xlsx"},
        {"agile-des-md4-cfb.xlsx", "values.xlsx"},     {"agile-3des-sha512.xlsx", "values.xlsx"},
        {"agile-3des-whirlpool-cfb.xlsx", "values.xlsx"}, {"agile-3des112-ripemd160.xlsx", "values.xlsx"},
        {"agile-desx-sha1.xlsx", "values.xlsx"},       {"encrypted-aes.ods", "values.ods"},
        {"encrypted-blowfish.ods", "values-odf11.ods"},
    };
    for (const auto& [file, plain] : fixtures) {
        SCOPED_TRACE(file);
        const QString path = test::fixture(QString::fromLatin1(file));
        // One right answer: the provider must be asked exactly once, for this path, and not be
        // told a wrong password came first.
        ScriptedPasswords right{{QStringLiteral("secret")}};
        const auto workbook = loadWorkbook(path, right.provider());
        EXPECT_EQ(cellsOf(*workbook), cellsOf(*loadWorkbook(test::fixture(QString::fromLatin1(plain)))));
        ASSERT_EQ(right.asked.size(), 1u);
        EXPECT_EQ(right.asked[0].path, path);
        EXPECT_FALSE(right.asked[0].wrongBefore);

        // Starting at true shows that the refusal itself sets wrong back to false.
        bool wrong = true;
        // An empty provider stands for no way to ask: the refusal says the workbook needs its
        // password.
        EXPECT_EQ(refusedWith(path, {}, &wrong), refusal(path, false));
        EXPECT_FALSE(wrong);

        // Both guesses differ from the password only by case or a trailing space, so it must match
        // exactly. The third request gets no answer, which counts as a cancel after wrong
        // passwords.
        ScriptedPasswords guesses{{QStringLiteral("Secret"), QStringLiteral("secret ")}};
        EXPECT_EQ(refusedWith(path, guesses.provider(), &wrong), refusal(path, true));
        EXPECT_TRUE(wrong);
        // The first request is not marked as following a wrong password; the second and third both
        // are.
        ASSERT_EQ(guesses.asked.size(), 3u);
        EXPECT_FALSE(guesses.asked[0].wrongBefore);
        EXPECT_TRUE(guesses.asked[1].wrongBefore);
        EXPECT_TRUE(guesses.asked[2].wrongBefore);

        // A wrong answer and then the right one opens the workbook after two requests, with the
        // same cells as the first load.
        ScriptedPasswords second{{QStringLiteral("wrong"), QStringLiteral("secret")}};
        EXPECT_EQ(cellsOf(*loadWorkbook(path, second.provider())), cellsOf(*workbook));
        EXPECT_EQ(second.asked.size(), 2u);
    }
}

// Excel opens a workbook encrypted with its built-in password without asking;
// so do we, and a workbook with another password is not opened by it.
TEST(Encryption, ExcelsDefaultPasswordOpensSilently)
{
    for (const char* file : {"default-xor.xls", "default-rc4.xls", "default-agile.xlsx"}) {
        SCOPED_TRACE(file);
        ScriptedPasswords never;
        // These fixtures open with no answer from the provider, and it is never even asked.
        const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(file)), never.provider());
        // The .xls fixtures are compared with values.xls, and the .xlsx one with values.xlsx.
        const QString plain = QString::fromLatin1(file).endsWith(QLatin1String(".xls")) ? QStringLiteral("values.xls")
                                                                                        : QStringLiteral("values.xlsx");
        EXPECT_EQ(cellsOf(*workbook), cellsOf(*loadWorkbook(test::fixture(plain))));
        EXPECT_TRUE(never.asked.empty());
    }
    // OpenDocument has no such password: LibreOffice asks for every one.
    ScriptedPasswords asked{{QStringLiteral("VelvetSweatshop")}};
    const QString ods = test::fixture(QStringLiteral("encrypted-aes.ods"));
    // Given as an answer for the ods fixture, this password is refused as wrong.
    EXPECT_EQ(refusedWith(ods, asked.provider()), refusal(ods, true));
}

// Damaged and hostile encryption headers are refused with a message, at once.
TEST(Encryption, DamagedOrHostileHeadersAreRefusedPromptly)
{
    // Loads with the right password and returns the failure text, or "<opened>" if no Failure is
    // thrown.
    const auto failure = [](const char* file) {
        const QString path = test::fixture(QString::fromLatin1(file));
        ScriptedPasswords passwords{{QStringLiteral("secret")}};
        try {
            loadWorkbook(path, passwords.provider());
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QStringLiteral("<opened>");
    };
    const QString tampered = test::fixture(QStringLiteral("agile-tampered.xlsx"));
    EXPECT_EQ(failure("agile-tampered.xlsx"),
              QStringLiteral("Cannot open \"%1\": the file is damaged: its encrypted package fails its integrity check.")
                  .arg(tampered));
    // The spin count is checked before hashing starts, so the refusal comes at once rather than
    // after billions of rounds.
    EXPECT_TRUE(failure("agile-spin-billions.xlsx")
                    .endsWith(QStringLiteral("its encryption header asks for the password to be hashed 4,000,000,000 "
                                             "times, far more than Office ever does (at most 10,000,000 are done).")));
    // The package size claimed in the header is checked against what the file holds before
    // anything is decrypted.
    EXPECT_TRUE(failure("agile-size-beyond.xlsx").contains(QStringLiteral("its encrypted package claims 9,544,000 bytes")));

    // Headers made here: each field lying in turn.
    const auto agileInfo = [](const QString& keyData) {
        // The password key encryptor is fixed and well formed, and keyData is placed just before
        // it, so each case below differs only in the keyData it passes.
        const QString xml = QStringLiteral(
            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
            "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">%1<keyEncryptors>"
            "<keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"><p:encryptedKey "
            "spinCount=\"100000\" saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" "
            "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\" "
            "saltValue=\"AAAAAAAAAAAAAAAAAAAAAA==\" encryptedVerifierHashInput=\"AAAAAAAAAAAAAAAAAAAAAA==\" "
            "encryptedVerifierHashValue=\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\" "
            "encryptedKeyValue=\"AAAAAAAAAAAAAAAAAAAAAA==\"/></keyEncryptor></keyEncryptors></encryption>")
                                .arg(keyData);
        // The XML follows an eight-byte prefix, the form the agile header is read in.
        return QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + xml.toUtf8();
    };
    const auto keyData = [](const char* attributes, int saltSize = 16) {
        // The saltValue always holds 16 bytes, so any saltSize other than 16 disagrees with it.
        return QStringLiteral("<keyData saltSize=\"%1\" saltValue=\"AAAAAAAAAAAAAAAAAAAAAA==\" %2/>")
            .arg(saltSize)
            .arg(QLatin1String(attributes));
    };
    const auto headerFailure = [](const QByteArray& info) {
        try {
            // Only the header is parsed here; no password or package is involved.
            crypto::OoxmlDecryption decryption(info);
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QStringLiteral("<read>");
    };
    // The well-formed keyData is read, so each failure below comes from the one field it changes.
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"AES\" "
                                              "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\""))),
              QStringLiteral("<read>"));
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"4096\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"AES\" "
                                              "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\""))),
              QStringLiteral("its encryption header is damaged: AES with blocks of 4096 bytes"));
    // 4294967295 is the largest unsigned 32-bit value; it is refused as a key size rather than
    // used.
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"16\" keyBits=\"4294967295\" hashSize=\"20\" "
                                              "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" "
                                              "hashAlgorithm=\"SHA1\""))),
              QStringLiteral("its encryption header is damaged: a key of 4294967295 bits"));
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"16\" keyBits=\"128\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
                                              "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\""))),
              QStringLiteral("its encryption header is damaged: its keyData gives 64-byte hashes for SHA1, whose hashes "
                             "have 20"));
    // RC2 is refused in feedback mode because OpenSSL lacks that mode, not because the header is
    // damaged.
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"8\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"RC2\" "
                                              "cipherChaining=\"ChainingModeCFB\" hashAlgorithm=\"SHA1\""))),
              QStringLiteral("it is encrypted with RC2 in cipher feedback mode, which OpenSSL does not provide"));
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"16\" keyBits=\"128\" hashSize=\"16\" cipherAlgorithm=\"AES\" "
                                              "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"RIPEMD-128\""))),
              QStringLiteral("it is encrypted with the hash RIPEMD128, which OpenSSL on this system does not provide"));
    EXPECT_EQ(headerFailure(agileInfo(keyData("blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"AES\" "
                                              "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\"",
                                              99))),
              QStringLiteral("its encryption header is damaged: its keyData gives a salt of 99 bytes but holds 16"));
    // These eight bytes alone are refused as extensible encryption, whose cipher cannot be run.
    EXPECT_EQ(headerFailure(QByteArray("\x03\x00\x03\x00\x00\x00\x00\x00", 8)),
              QStringLiteral("it uses extensible encryption, whose cipher is a program of its own that Duolex cannot "
                             "run"));
    // Standard encryption whose header size runs past the stream, and one
    // with a salt of a thousand bytes.
    QByteArray standard("\x03\x00\x02\x00\x24\x00\x00\x00", 8);
    standard += QByteArray("\xff\xff\x00\x00", 4) + QByteArray(40, '\0');
    // The size the header gives is checked against the bytes that follow before it is read.
    EXPECT_EQ(headerFailure(standard), QStringLiteral("its encryption header is damaged: its header claims 65535 bytes"));
    QByteArray salted("\x03\x00\x02\x00\x24\x00\x00\x00\x20\x00\x00\x00", 12);
    salted += QByteArray("\x24\x00\x00\x00\x00\x00\x00\x00\x0e\x66\x00\x00\x04\x80\x00\x00\x80\x00\x00\x00", 20)
            + QByteArray(12, '\0') + QByteArray("\xe8\x03\x00\x00", 4) + QByteArray(200, '\0');
    // The salt size is refused from the header alone, before any salt bytes are read.
    EXPECT_EQ(headerFailure(salted), QStringLiteral("its encryption header is damaged: a salt of 1000 bytes"));

    // FILEPASS records cut short or naming unknown versions.
    const auto filePassFailure = [](const QByteArray& data, bool biff8) {
        try {
            // The record bytes are viewed, not copied, and data outlives the view for the whole
            // construction. The biff8 flag picks which record layout is read.
            crypto::BiffDecryption decryption(crypto::BiffFilePass{0, std::string_view(data.constData(), data.size())},
                                              biff8);
        } catch (const Failure& failure) {
            return failure.description();
        }
        return QStringLiteral("<read>");
    };
    // A record that names RC4 but stops before its salt and verifier is refused as cut short.
    EXPECT_EQ(filePassFailure(QByteArray("\x01\x00\x01\x00\x01\x00", 6) + QByteArray(20, '\0'), true),
              QStringLiteral("its encryption record (FILEPASS) is damaged: its RC4 header is cut short"));
    EXPECT_EQ(filePassFailure(QByteArray("\x01\x00\x09\x00\x02\x00", 6), true),
              QStringLiteral("its encryption record (FILEPASS) is damaged: it names RC4 of the unknown version 9.2"));
    EXPECT_EQ(filePassFailure(QByteArray("\x01\x00\x04\x00\x02\x00\x04\x00\x00\x00\x00\x00\x01\x00", 14), true),
              QStringLiteral("its encryption record (FILEPASS) is damaged: its CryptoAPI header claims 65536 bytes"));
    EXPECT_EQ(filePassFailure(QByteArray("\x07\x00", 2), true),
              QStringLiteral("its encryption record (FILEPASS) is damaged: it names the unknown encryption 7"));
    // With biff8 false the same two-byte record is read in the other layout, where it is too
    // short.
    EXPECT_EQ(filePassFailure(QByteArray("\x01\x02", 2), false),
              QStringLiteral("its encryption record (FILEPASS) is damaged: it is cut short"));
}

// The decrypted workbook never touches the disk: no temporary file is made
// while any scheme is read.
TEST(Encryption, NothingDecryptedIsWrittenToDisk)
{
    QTemporaryDir temporary;
    // The old TMPDIR is kept so it can be put back once the loads are done.
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // Without this check, a QDir::tempPath that ignored TMPDIR would leave the folder empty and
    // the test would pass without showing anything.
    ASSERT_EQ(QDir::tempPath(), QDir(temporary.path()).canonicalPath());
    for (const char* file : {"encrypted-xor.xls", "encrypted-cryptoapi.xls", "encrypted-agile.xlsx",
                             "encrypted-standard.xlsx", "encrypted-aes.ods", "encrypted-blowfish.ods"}) {
        const auto workbook = loadWorkbook(test::fixture(QString::fromLatin1(file)),
                                           [](const PasswordRequest&) { return QStringLiteral("secret"); });
        EXPECT_GT(workbook->sheetCount(), 0) << file;
    }
    qputenv("TMPDIR", saved);
    // Hidden entries count too: the folder must hold nothing at all after six schemes were read.
    EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Encrypted workbooks from other programs, with their published passwords.
TEST(Encryption, PublicEncryptedWorkbooksOpen)
{
    const QDir folder(QStringLiteral(DUOLEX_REAL_WORKBOOKS_DIR));
    // The real workbooks live outside the fixtures, so the test is skipped where that folder is
    // missing.
    if (!folder.exists())
        GTEST_SKIP() << "no real workbooks beside the source tree";
    const struct {
        const char* file;
        const char* password; // nullptr: Excel's default
        const char* firstCell;
    } books[] = {
        {"php__a82e0f6f__pwtest_.xls", nullptr, "x"},
        {"php__1038052c__pwtest3_.xls", nullptr, "x"},
        {"exz__27a595ad__encryptAES_.xlsx", "password", "SECRET"},
        {"exz__e7bc852f__encryptSHA1_.xlsx", "password", "SECRET"},
        {"exz__00c43a12__encryptSHA512_.xlsx", "password", "SECRET"},
        {"roo__8dfe915a__encrypted-letmein_.ods", "letmein", "Hello World"},
    };
    for (const auto& book : books) {
        SCOPED_TRACE(book.file);
        ScriptedPasswords passwords;
        // Only books with a password get an answer; the others must open without the provider
        // being asked.
        if (book.password)
            passwords.answers.push_back(QString::fromLatin1(book.password));
        const auto workbook = loadWorkbook(folder.filePath(QString::fromLatin1(book.file)), passwords.provider());
        EXPECT_EQ(passwords.asked.size(), book.password ? 1u : 0u);
        // Cell 1,1 of the first sheet must read as the text that book is known to hold.
        EXPECT_EQ(CompareCellText(workbook->value(workbook->sheet(0), 1, 1), test::englishTexts()), QString::fromUtf8(book.firstCell));
    }
    const auto calamine = loadWorkbook(folder.filePath(QStringLiteral("cal__189e7a80__pass_protected_.xlsx")),
                                       [](const PasswordRequest&) { return QStringLiteral("123"); });
    EXPECT_EQ(calamine->sheetCount(), 1);
}

} // namespace
} // namespace duolex
