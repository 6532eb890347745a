#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace duolex::test {

// Builds BIFF workbook streams record by record, for the cases no spreadsheet
// application writes any more (Excel 5/95) or writes only when damaged.
class BiffBuilder {
public:
    BiffBuilder& record(std::uint16_t id, const QByteArray& data);
    // Bytes as they are: records built elsewhere.
    BiffBuilder& raw(const QByteArray& bytes);
    // The opening of a BIFF8 workbook's globals: its BOF and the sixteen
    // default cell formats (the last, 15, the one cells usually carry).
    BiffBuilder& biff8Globals();
    // Adds a BOUNDSHEET record whose offset is set by sheetStartsHere(index).
    BiffBuilder& boundSheet(const QByteArray& nameField, std::uint8_t type = 0);
    // The next record starts sheet `index` (in order of boundSheet calls).
    BiffBuilder& sheetStartsHere(int index);
    QByteArray stream() const { return stream_; }

private:
    QByteArray stream_;
    std::vector<int> offsetFields_;
};

QByteArray u16(std::uint16_t value);
QByteArray u32(std::uint32_t value);
QByteArray f64(double value);
// A BOF record's body: version 0x0600 (BIFF8) or 0x0500 (BIFF5), and the
// substream type (0x0005 globals, 0x0010 worksheet, 0x0020 chart).
QByteArray bof(std::uint16_t version, std::uint16_t type);
// Record bodies of the cell records: row and column 0-based.
QByteArray cellHead(std::uint16_t row, std::uint16_t column, std::uint16_t xf = 15);
// BIFF8 text as cells hold it: 16-bit count, flags, characters (1 byte each
// when all fit in Latin-1, else 2).
QByteArray biff8Text(const QString& text);
// Text of the versions before BIFF8: the bytes as they are (in the file's
// code page), after their count of `lengthBytes` (1 or 2).
QByteArray byteText(const QByteArray& bytes, int lengthBytes = 2);

// Excel 2.x to 4.0 (BIFF2 to BIFF4).
// A BOF record's id and body: BIFF2 0x0009, BIFF3 0x0209, BIFF4 0x0409; the
// substream type as in bof().
std::uint16_t oldBofId(int biffVersion);
QByteArray oldBof(int biffVersion, std::uint16_t type);
// A BIFF2 cell's head: row and column, then three bytes of attributes that
// hold its cell format (63: the one an IXFE record gave) and number format.
QByteArray biff2CellHead(std::uint16_t row, std::uint16_t column, std::uint8_t xf, std::uint8_t format = 0);

// Writes an OLE2 compound file with one stream of that name, or with several.
QString writeCompoundFile(const QString& folder, const QString& fileName, const char* streamName, const QByteArray& stream);
QString writeCompoundFile(const QString& folder, const QString& fileName,
                          std::initializer_list<std::pair<const char*, QByteArray>> streams);

// How the entries below the root of a hand-made compound directory are linked.
enum class DirectoryShape {
    Siblings, // each the right sibling of the one before: a chain as long as the directory
    Nested,   // each a storage holding the next: as deep as the directory
    Balanced, // a balanced tree of streams, as real writers make
};
// Writes a compound document (4,096-byte sectors) whose root holds `count`
// empty entries linked as `shape` says, laid out by hand, since no library
// writes a directory of the first two shapes.
QString writeShapedDirectory(const QString& folder, const QString& fileName, int count, DirectoryShape shape);

} // namespace duolex::test
