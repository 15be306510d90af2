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
    return fields_.back();
}

void Schema::finish()
{
    index_.clear();
    stored_.clear();
    calculated_.clear();
    storedNum_ = storedText_ = calcNum_ = calcText_ = 0;
    for (int i = 0; i < count(); ++i) {
        FieldDef &f = fields_[static_cast<size_t>(i)];
        index_.insert(f.name, i);
        const bool text = isTextType(f.type);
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

} // namespace Dorvo
