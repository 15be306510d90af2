/*
 * Builds the field list of a record kind and gives each field a slot in one of four groups: stored
 * or calculated, numeric or text. SchemaBuilder appends the fields and writes each position to the
 * caller's index; finish then assigns the slots and fills the name lookup. Until finish has run,
 * names are not found and slots are -1.
 */
#include "model/Schema.h"
#include "model/Common.h"

namespace Dorvo {

FieldDef &Schema::add(const QString &name, FieldType type, int size)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.label = name;
    if (type == FieldType::Date)
        f.format = QStringLiteral("mm/dd/yyyy");
    fields_.push_back(f);
    // The reference points into the vector, so it must not be used after the next add, which may
    // move the fields.
    return fields_.back();
}

void Schema::finish()
{
    // Everything is reset first, so a second call numbers the fields afresh.
    index_.clear();
    stored_.clear();
    calculated_.clear();
    storedNum_ = storedText_ = calcNum_ = calcText_ = 0;
    for (int i = 0; i < count(); ++i) {
        FieldDef &f = fields_[static_cast<size_t>(i)];
        // With a duplicate name the later field replaces the earlier one in the lookup.
        index_.insert(f.name, i);
        const bool text = isTextType(f.type);
        // Each group counts from 0: stored Text, Float, Text get slots 0, 0 and 1, and a
        // calculated Float after them gets 0 again.
        if (f.calculated) {
            calculated_.push_back(i);
            f.slot = text ? calcText_++ : calcNum_++;
        } else {
            stored_.push_back(i);
            f.slot = text ? storedText_++ : storedNum_++;
        }
    }
}

int Schema::indexOf(QStringView name) const
{
    return index_.value(name.toString(), -1);
}

int Schema::require(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DorvoError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}

FieldDef &SchemaBuilder::add(int &index, const QString &name, FieldType type, int size, const QString &label)
{
    // The count before the append is the position the new field will take.
    index = schema_.count();
    FieldDef &f = schema_.add(name, type, size);
    if (!label.isEmpty())
        f.label = label;
    f.calculated = calculated_;
    return f;
}

FieldDef &SchemaBuilder::text(int &index, const QString &name, int size, const QString &label)
{
    return add(index, name, FieldType::Text, size, label);
}

FieldDef &SchemaBuilder::memo(int &index, const QString &name, int size, const QString &label)
{
    return add(index, name, FieldType::Memo, size, label);
}

FieldDef &SchemaBuilder::number(int &index, const QString &name, const QString &format, const QString &label)
{
    FieldDef &f = add(index, name, FieldType::Float, 0, label);
    f.format = format;
    f.alignment = Alignment::Right;
    return f;
}

FieldDef &SchemaBuilder::integer(int &index, const QString &name, const QString &format, const QString &label)
{
    FieldDef &f = add(index, name, FieldType::Integer, 0, label);
    f.format = format;
    f.alignment = Alignment::Right;
    return f;
}

FieldDef &SchemaBuilder::date(int &index, const QString &name, const QString &label)
{
    return add(index, name, FieldType::Date, 0, label);
}

FieldDef &SchemaBuilder::boolean(int &index, const QString &name, const QString &trueText)
{
    FieldDef &f = add(index, name, FieldType::Boolean, 0, {});
    f.display = DisplayKind::Boolean;
    f.trueText = trueText;
    return f;
}

Schema SchemaBuilder::finish()
{
    schema_.finish();
    // A member is not moved out by a plain return, so the move avoids copying the field list. The
    // builder is spent afterwards.
    return std::move(schema_);
}

} // namespace Dorvo
