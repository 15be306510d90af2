// Field descriptors of a table: one static list per record kind, in field order.
#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace Dorvo {

enum class FieldType { Text, Memo, Float, Integer, Date, Boolean };

// How a field's value becomes the text a control shows.
enum class DisplayKind {
    Plain,      // number/text as it stands, or the format picture when one is set
    Movement,   // inches "0.000" or thou "0" (times 1000)
    CreepRate,  // "0.000E+0", times 1000 in thou
    ProjectId,  // 2, 4 and 4 characters separated by blanks
    PostMile,   // blanks removed
    Boolean     // a fixed text when true, empty when false
};

enum class Alignment { Left, Right, Center };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;           // characters, for text and memo
    QString label;          // display label; the field name when the record defines none
    QString format;         // display/edit picture for numbers and dates
    DisplayKind display = DisplayKind::Plain;
    Alignment alignment = Alignment::Left;
    QString trueText;       // DisplayKind::Boolean
    bool calculated = false;
    int slot = -1;          // index into the numeric or text slots of its storage
};

inline bool isTextType(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

class Schema {
public:
    Schema() = default;
    // Appends a field; slots are assigned by finish().
    FieldDef &add(const QString &name, FieldType type, int size = 0);
    void finish();

    int count() const { return static_cast<int>(fields_.size()); }
    const FieldDef &field(int i) const { return fields_[static_cast<size_t>(i)]; }
    const std::vector<FieldDef> &fields() const { return fields_; }
    int indexOf(const QString &name) const { return index_.value(name, -1); }
    int indexOf(QStringView name) const;
    // Throws DorvoError "Field 'X' not found" when the name is unknown.
    int require(const QString &name) const;

    int storedNumSlots() const { return storedNum_; }
    int storedTextSlots() const { return storedText_; }
    int calcNumSlots() const { return calcNum_; }
    int calcTextSlots() const { return calcText_; }
    const std::vector<int> &storedFields() const { return stored_; }
    const std::vector<int> &calculatedFields() const { return calculated_; }

private:
    std::vector<FieldDef> fields_;
    QHash<QString, int> index_;
    std::vector<int> stored_, calculated_;
    int storedNum_ = 0, storedText_ = 0, calcNum_ = 0, calcText_ = 0;
};

// A schema and the field indexes its code uses, made together by a SchemaBuilder.
template <typename Fields> struct SchemaDef {
    Schema schema;
    Fields fields;
};

// Members of index families that a record does not hold (element 0 mostly) stay -1.
template <size_t N> void unsetFamily(std::array<int, N> &family)
{
    family.fill(-1);
}
template <size_t N, size_t M> void unsetFamily(std::array<std::array<int, N>, M> &family)
{
    for (auto &f : family)
        f.fill(-1);
}
template <typename... Families> void unsetFamilies(Families &...families)
{
    (unsetFamily(families), ...);
}

// Builds a schema together with the field indexes its code uses: every add writes
// the new field's index where it is told, so each field is named exactly once.
// Fields added after beginCalculated() are calculated (never stored).
class SchemaBuilder {
public:
    FieldDef &text(int &index, const QString &name, int size, const QString &label = {});
    FieldDef &memo(int &index, const QString &name, int size, const QString &label = {});
    // Numbers stand right-aligned.
    FieldDef &number(int &index, const QString &name, const QString &format = {}, const QString &label = {});
    FieldDef &integer(int &index, const QString &name, const QString &format = {}, const QString &label = {});
    FieldDef &date(int &index, const QString &name, const QString &label = {});
    FieldDef &boolean(int &index, const QString &name, const QString &trueText);
    void beginCalculated() { calculated_ = true; }
    Schema finish();

private:
    FieldDef &add(int &index, const QString &name, FieldType type, int size, const QString &label);

    Schema schema_;
    bool calculated_ = false;
};

} // namespace Dorvo
