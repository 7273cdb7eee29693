/*
 * Implements the cursor side of a dataset: notices to bound controls, moves over the visible rows,
 * Locate and bookmarks. First, Last, MoveBy and SetRecNo all go through MoveTo. MoveTo checks that
 * the dataset is open, posts or cancels a pending edit, fires BeforeScroll, runs the move, sends a
 * Scroll notice only when the row changed, and fires AfterScroll. Locate and GotoBookmark take the
 * same steps themselves, because they must search after BeforeScroll and before AfterScroll;
 * ScrollTo then finishes the move. An EAbort thrown by any step ends the operation silently.
 */
#include "koDataSet.h"

#include "koDataField.h"
#include "koDataResStr.h"
#include "koDataRow.h"
#include "koDataValue.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------------------
// Notices and events

void DataSet::Fire(const Event &event)
{
    // A handler that was never assigned is skipped.
    if (event)
        event(*this);
}

void DataSet::Notify(Notice notice, Field *field)
{
    // Notices are dropped while controls are disabled, not queued; EnableControls makes up for
    // them with one DataSetChanged.
    if (m_disableCount > 0)
        return;
    switch (notice) {
    case Notice::DataSet:
        emit DataSetChanged();
        break;
    case Notice::Scroll:
        emit Scrolled();
        break;
    case Notice::State:
        emit StateChanged();
        break;
    case Notice::Record:
        emit RecordChanged(field);
        break;
    }
}

void DataSet::DisableControls()
{
    ++m_disableCount;
}

void DataSet::EnableControls()
{
    // An unmatched EnableControls is ignored, so the count never goes below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        Notify(Notice::DataSet);
}

// ---------------------------------------------------------------------------------------------------------------
// Moving

int DataSet::RecNo() const
{
    return m_cur < 0 ? 0 : m_cur + 1;
}

void DataSet::First()
{
    MoveTo([this] {
        PlaceCursor(0);
        // PlaceCursor clears both flags, so Bof is set again afterwards. On an empty view
        // PlaceCursor has already set both flags.
        m_bof = true;
    });
}

void DataSet::Last()
{
    MoveTo([this] {
        PlaceCursor(int(m_view.size()) - 1);
        m_eof = true;
    });
}

void DataSet::Next()
{
    MoveBy(1);
}

void DataSet::Prior()
{
    MoveBy(-1);
}

int DataSet::MoveBy(int distance)
{
    int moved = 0;
    // `moved` stays 0 when a handler aborts before the move runs.
    MoveTo([this, distance, &moved] {
        if (m_view.empty() || distance == 0)
            return;
        const int last = int(m_view.size()) - 1;
        const int old = m_cur;
        if (distance > 0 && !m_eof) {
            m_bof = false;
            // With 5 rows, m_cur 3 and distance 5, last - m_cur is 1, so the cursor stops at 4,
            // Eof is set and MoveBy returns 1. A forward move while already at Eof does nothing
            // and returns 0.
            if (distance > last - m_cur) {
                m_cur = last;
                m_eof = true;
            } else {
                m_cur += distance;
            }
        } else if (distance < 0 && !m_bof) {
            m_eof = false;
            if (-distance > m_cur) {
                m_cur = 0;
                m_bof = true;
            } else {
                m_cur += distance;
            }
        }
        moved = m_cur - old;
    });
    return moved;
}

void DataSet::SetRecNo(int recNo)
{
    // Asking for the current number fires no events. Numbers out of range are clamped by
    // PlaceCursor, so SetRecNo(99) on 5 rows lands on row 5.
    if (recNo == RecNo())
        return;
    MoveTo([this, recNo] { PlaceCursor(recNo - 1); });
}

template <typename Move>
void DataSet::MoveTo(Move move)
{
    // CheckActive stays outside the try, so its error reaches the caller; only EAbort is
    // swallowed.
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeScroll);
        const int old = m_cur;
        move();
        // AfterScroll fires even when the row did not change, for example Next at Eof.
        if (m_cur != old)
            Notify(Notice::Scroll);
        Fire(AfterScroll);
    } catch (const EAbort &) {
    }
}

void DataSet::ScrollTo(int viewPos)
{
    // The caller must already have fired BeforeScroll.
    const int old = m_cur;
    PlaceCursor(viewPos);
    if (m_cur != old)
        Notify(Notice::Scroll);
    Fire(AfterScroll);
}

bool DataSet::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    CheckActive();
    const QStringList names = DataValue::SplitNames(keyFields);
    std::vector<int> fields;
    for (const QString &name : names)
        fields.push_back(FieldByName(name)->Index());
    QVariantList values;
    // A single field takes a plain value. Otherwise a QVariantList is expected, and a count
    // mismatch returns false before any event fires.
    if (fields.size() == 1 && keyValues.typeId() != QMetaType::QVariantList)
        values << keyValues;
    else
        values = keyValues.toList();
    if (fields.empty() || size_t(values.size()) != fields.size())
        return false;
    try {
        CheckBrowseModeOrAbort();
        Fire(BeforeScroll);
        // When nothing matches, the cursor stays where it was and AfterScroll does not fire.
        const int found = FindRow(fields, values, options);
        if (found < 0)
            return false;
        ScrollTo(found);
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

int DataSet::FindRow(const std::vector<int> &fields, QVariantList values, LocateOptions options)
{
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<char> asText(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef &def = m_fieldDefs.at(fields[i]);
        const bool text = def.type == FieldType::String || def.type == FieldType::Char;
        // Text fields compare as strings only when searching without case or by prefix. Every
        // other value is converted to canonical form and compared by type.
        asText[i] = text && (caseInsensitive || partial);
        // A null key matches only rows whose value is null.
        if (values.at(qsizetype(i)).isNull()) {
            values[qsizetype(i)] = QVariant();
            continue;
        }
        try {
            values[qsizetype(i)] = asText[i] ? QVariant(values.at(qsizetype(i)).toString())
                                             : DataValue::ToCanonical(def.type, values.at(qsizetype(i)), 0, def.name);
        } catch (const EDatabaseError &) {
            return -1; // a value that the field cannot hold matches no row
        }
    }
    // With one unique key field, the key is the bookmark, so Locate("ID", 42) is a lookup of
    // bookmark 42. It gives -1 when that row is hidden by the filter or range.
    if (fields.size() == 1 && fields[0] == m_keyField && !m_keyDuplicates && !values.at(0).isNull())
        return ViewPosOfBookmark(DataValue::ToInt64(values.at(0)));
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Otherwise the visible rows are scanned in view order and the first match wins. FetchedValue
    // may read lazy values along the way.
    for (size_t r = 0; r < m_view.size(); ++r) {
        DataRow &row = *m_view[r];
        bool match = true;
        for (size_t i = 0; match && i < fields.size(); ++i) {
            const QVariant &value = FetchedValue(row, fields[i]);
            const QVariant &wanted = values.at(qsizetype(i));
            const bool valueNull = DataValue::IsNull(value);
            const bool wantedNull = DataValue::IsNull(wanted);
            if (valueNull || wantedNull) {
                match = valueNull && wantedNull;
            } else if (asText[i]) {
                const QString &text = *static_cast<const QString *>(value.constData());
                const QString &key = *static_cast<const QString *>(wanted.constData());
                // With PartialKey, key "Ab" matches "Abc"; with CaseInsensitive as well, it also
                // matches "abc".
                match = partial ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else {
                match = DataValue::Compare(m_fieldDefs.at(fields[i]).type, value, wanted, false) == 0;
            }
        }
        if (match)
            return int(r);
    }
    return -1;
}

Bookmark DataSet::GetBookmark() const
{
    return m_cur < 0 ? NoBookmark : m_view[m_cur]->bookmark;
}

bool DataSet::BookmarkValid(Bookmark bookmark) const
{
    // True only for a row that is currently visible, not for one hidden by the filter or master
    // range.
    return Active() && ViewPosOfBookmark(bookmark) >= 0;
}

bool DataSet::GotoBookmark(Bookmark bookmark)
{
    CheckActive();
    try {
        CheckBrowseModeOrAbort();
        // A bookmark that is not visible fires no BeforeScroll.
        if (ViewPosOfBookmark(bookmark) < 0)
            return false;
        Fire(BeforeScroll);
        // The handler may have posted a row and so rebuilt the view: look again.
        const int pos = ViewPosOfBookmark(bookmark);
        if (pos < 0)
            return false;
        ScrollTo(pos);
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

