/*
 * Turns designer descriptions written as JSON into Report objects, ready for the printout code to
 * fill. A Loader reads one description top-down: the root keys, the page, the fields, the groups,
 * then the sections with their objects, and it throws on the first key, value or name it does not
 * accept. Fields and groups are read before any section, so field objects and group sections can
 * be checked against them. Designer code kept in a shared table by name runs on the finished
 * report when the description's "code" key names it, so it must be registered before such a
 * description loads. CreateDesigner finds a description by name in the folder set by
 * setDesignerFolder, or in the ":/designers" resources while none is set.
 */
#include "reportengine/reportdesc.h"

#include "core/apperror.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace lumo::report {

namespace {

// The shared table of designer code, built on first use; RegisterDesignerCode fills it and load
// reads it. Registering a name again replaces its code, as QHash::insert does.
QHash<QString, DesignerCode> &codes()
{
    static QHash<QString, DesignerCode> c;
    return c;
}

// The folder descriptions are read from; empty means the program's ":/designers" resources (see
// descriptionPath).
QString &folder()
{
    static QString f;
    return f;
}

// Reads one description; the only state it holds is the source (a path or the name given to
// LoadDesignerJson), which each failure message names.
class Loader {
public:
    explicit Loader(QString source) : m_source(std::move(source)) {}

    // Raise throws, so no caller continues after fail; every message starts with "Opis raportu"
    // and the source, so the user sees which description is wrong.
    [[noreturn]] void fail(const QString &what) const
    {
        Raise(ErrNo::InvalidArgument, QStringLiteral("Opis raportu %1: %2").arg(m_source, what));
    }

    // Every object of a description is checked against its list of allowed keys, so a misspelled
    // key fails the load instead of being silently ignored; a missing key passes here and takes
    // its default where it is read.
    void keys(const QJsonObject &o, const QStringList &allowed, const QString &where) const
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(QStringLiteral("nieznany klucz \"%1\" w %2.").arg(it.key(), where));
    }

    // Exact, case-sensitive match of the value's text against the names. A value that is not a
    // string reads as an empty text, which matches none of the listed names and fails, so each key
    // read through choice without a contains() check (a field's "kind", a section's "kind", an
    // object's "type" and "special") is required.
    template <typename E>
    E choice(const QJsonValue &v, const QList<std::pair<const char *, E>> &names, const QString &what) const
    {
        const QString s = v.toString();
        for (auto &[n, e] : names)
            if (s == QLatin1String(n))
                return e;
        fail(QStringLiteral("nieznana wartość \"%1\" klucza %2.").arg(s, what));
    }

    // An absent key gives def; a key present with any non-number value, null included, fails
    // rather than falling back to the default.
    double number(const QJsonObject &o, const char *key, double def, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isDouble())
            fail(QStringLiteral("klucz \"%1\" w %2 musi być liczbą.").arg(QLatin1String(key), where));
        return v.toDouble();
    }

    // The text goes through QColor's own name parsing (such as "#rrggbb" or a named colour);
    // anything QColor rejects fails. Callers only read a colour key that is present.
    QColor color(const QJsonValue &v, const QString &where) const
    {
        QColor c(v.toString());
        if (!c.isValid())
            fail(QStringLiteral("nieznany kolor \"%1\" w %2.").arg(v.toString(), where));
        return c;
    }

    LineStyle lineStyle(const QJsonValue &v, const QString &where) const
    {
        return choice<LineStyle>(v,
                                 {{"none", LineStyle::None},
                                  {"single", LineStyle::Single},
                                  {"dashed", LineStyle::Dashed},
                                  {"dotted", LineStyle::Dotted}},
                                 where);
    }

    // Starts from f and overrides only the keys present, so a font inherits field by field: the
    // root "font" from FontSpec's defaults, each object's font from the root's. An absent or
    // non-object value leaves f whole; a "bold", "italic" or "underline" that is not a boolean
    // keeps the inherited value.
    FontSpec font(const QJsonValue &v, FontSpec f, const QString &where) const
    {
        const QJsonObject o = v.toObject();
        keys(o,
             {QStringLiteral("family"), QStringLiteral("size"), QStringLiteral("bold"), QStringLiteral("italic"),
              QStringLiteral("underline")},
             where);
        f.family = o.value(QLatin1String("family")).toString(f.family);
        f.size = number(o, "size", f.size, where);
        f.bold = o.value(QLatin1String("bold")).toBool(f.bold);
        f.italic = o.value(QLatin1String("italic")).toBool(f.italic);
        f.underline = o.value(QLatin1String("underline")).toBool(f.underline);
        return f;
    }

    // The order of the steps matters: fields before groups and sections (both check field names),
    // groups before sections (group headers look their group up), and the designer code last, on
    // the complete report. Any failure throws, and the half-built report is freed with its
    // unique_ptr.
    std::unique_ptr<Report> load(const QByteArray &json)
    {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
        // A syntax error, or a document whose top is not an object (an array, say), fails the
        // load.
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            fail(QStringLiteral("błąd składni w znaku %1: %2.").arg(err.offset).arg(err.errorString()));
        const QJsonObject root = doc.object();
        keys(root,
             {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("comments"), QStringLiteral("page"),
              QStringLiteral("font"), QStringLiteral("fields"), QStringLiteral("groups"), QStringLiteral("sections"),
              QStringLiteral("code")},
             QStringLiteral("raporcie"));
        auto r = std::make_unique<Report>();
        r->name = root.value(QLatin1String("name")).toString();
        // "name" is the one required root key.
        if (r->name.isEmpty())
            fail(QStringLiteral("brak nazwy raportu (\"name\")."));
        r->title = root.value(QLatin1String("title")).toString();
        r->comments = root.value(QLatin1String("comments")).toString();

        // A missing "page" reads as an empty object, so the report keeps its own page defaults;
        // each page key is applied only when present.
        const QJsonObject page = root.value(QLatin1String("page")).toObject();
        keys(page,
             {QStringLiteral("size"), QStringLiteral("orientation"), QStringLiteral("margins"),
              QStringLiteral("minimumMargins")},
             QStringLiteral("\"page\""));
        // Only these six names are accepted; "DL" and "Envelope10" map to the envelope sizes
        // QPageSize knows as DLE and Comm10E.
        if (page.contains(QLatin1String("size")))
            r->pageSize = QPageSize(choice<QPageSize::PageSizeId>(page.value(QLatin1String("size")),
                                                                  {{"A4", QPageSize::A4},
                                                                   {"A5", QPageSize::A5},
                                                                   {"A3", QPageSize::A3},
                                                                   {"Letter", QPageSize::Letter},
                                                                   {"DL", QPageSize::DLE},
                                                                   {"Envelope10", QPageSize::Comm10E}},
                                                                  QStringLiteral("\"size\"")));
        if (page.contains(QLatin1String("orientation")))
            r->orientation = choice<QPageLayout::Orientation>(
                page.value(QLatin1String("orientation")),
                {{"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}},
                QStringLiteral("\"orientation\""));
        // Exactly four values, left, top, right, bottom in twips, the order QMarginsF takes them;
        // an element that is not a number reads as 0.
        if (page.contains(QLatin1String("margins"))) {
            const QJsonArray m = page.value(QLatin1String("margins")).toArray();
            if (m.size() != 4)
                fail(QStringLiteral("\"margins\" to cztery liczby: lewy, górny, prawy, dolny (w twipach)."));
            r->margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        }
        if (page.contains(QLatin1String("minimumMargins"))) {
            const QJsonArray m = page.value(QLatin1String("minimumMargins")).toArray();
            if (m.size() != 4)
                fail(QStringLiteral("\"minimumMargins\" to cztery liczby: lewy, górny, prawy, dolny (w twipach)."));
            r->minimumMargins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        }
        // The report-wide font, read once and passed down to each object as the base its own
        // "font" overrides.
        const FontSpec baseFont = font(root.value(QLatin1String("font")), FontSpec(), QStringLiteral("\"font\""));

        for (const QJsonValue &v : root.value(QLatin1String("fields")).toArray()) {
            const QJsonObject f = v.toObject();
            keys(f, {QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("whole")},
                 QStringLiteral("\"fields\""));
            FieldDef d;
            d.name = f.value(QLatin1String("name")).toString();
            // "kind" is required: an absent kind reads as empty text and fails in choice.
            d.kind = choice<FieldKind>(f.value(QLatin1String("kind")),
                                       {{"text", FieldKind::Text},
                                        {"integer", FieldKind::Integer},
                                        {"number", FieldKind::Number},
                                        {"amount", FieldKind::Amount},
                                        {"date", FieldKind::Date},
                                        {"yesno", FieldKind::YesNo}},
                                       QStringLiteral("\"kind\" pola %1").arg(d.name));
            d.whole = f.value(QLatin1String("whole")).toBool();
            // The duplicate check runs before push_back, so a second field with a name already in
            // fields fails; an empty name fails too.
            if (d.name.isEmpty() || r->fieldIndex(d.name) >= 0)
                fail(QStringLiteral("pole bez nazwy albo powtórzone: \"%1\".").arg(d.name));
            r->fields.push_back(d);
        }
        // A group names a field that must be declared in "fields"; the groups keep their order,
        // which is the index a group section stores.
        for (const QJsonValue &v : root.value(QLatin1String("groups")).toArray()) {
            const QJsonObject g = v.toObject();
            keys(g, {QStringLiteral("name"), QStringLiteral("field")}, QStringLiteral("\"groups\""));
            Group gr{g.value(QLatin1String("name")).toString(), g.value(QLatin1String("field")).toString()};
            checkField(*r, gr.field, QStringLiteral("grupie %1").arg(gr.name));
            r->groups.push_back(gr);
        }
        // One set for the whole report: no two sections, no two objects, and no section and object
        // may share a name, so a name found by the designer code is unambiguous.
        QSet<QString> names;
        for (const QJsonValue &v : root.value(QLatin1String("sections")).toArray())
            r->sections.push_back(section(*r, v.toObject(), baseFont, names));

        // Runs after everything else, so the code sees every section and object. A name with no
        // registered code fails, which is why RapCreate calls RapRegisterDesignerCode before
        // CreateDesigner.
        const QString code = root.value(QLatin1String("code")).toString();
        if (!code.isEmpty()) {
            auto it = codes().find(code);
            if (it == codes().end())
                fail(QStringLiteral("nie ma zarejestrowanego kodu \"%1\".").arg(code));
            (*it)(*r);
        }
        return r;
    }

private:
    // Fails when the report has no field of that name; relies on fieldIndex giving a negative
    // index for an unknown name.
    void checkField(const Report &r, const QString &field, const QString &where) const
    {
        if (r.fieldIndex(field) < 0)
            fail(QStringLiteral("nieznane pole \"%1\" w %2 (pola raportu wymienia \"fields\").").arg(field, where));
    }

    // The name is read before the keys check so that even an unknown-key message names its
    // section.
    std::unique_ptr<Section> section(const Report &r, const QJsonObject &o, const FontSpec &baseFont,
                                     QSet<QString> &names) const
    {
        auto s = std::make_unique<Section>();
        s->name = o.value(QLatin1String("name")).toString();
        const QString where = QStringLiteral("sekcji %1").arg(s->name);
        keys(o,
             {QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("height"), QStringLiteral("suppress"),
              QStringLiteral("keepTogether"), QStringLiteral("keepWithNext"), QStringLiteral("suppressBlank"),
              QStringLiteral("growInColumns"), QStringLiteral("newPageBefore"), QStringLiteral("newPageAfter"),
              QStringLiteral("group"), QStringLiteral("objects"), QStringLiteral("betweenOnly")},
             where);
        if (s->name.isEmpty() || names.contains(s->name))
            fail(QStringLiteral("sekcja bez nazwy albo powtórzona nazwa \"%1\".").arg(s->name));
        names.insert(s->name);
        s->kind = choice<SectionKind>(o.value(QLatin1String("kind")),
                                      {{"reportHeader", SectionKind::ReportHeader},
                                       {"pageHeader", SectionKind::PageHeader},
                                       {"groupHeader", SectionKind::GroupHeader},
                                       {"details", SectionKind::Details},
                                       {"groupFooter", SectionKind::GroupFooter},
                                       {"reportFooter", SectionKind::ReportFooter},
                                       {"pageFooter", SectionKind::PageFooter}},
                                      QStringLiteral("\"kind\" w ") + where);
        // Flags and height default to false and 0 when absent; a flag that is not a boolean reads
        // as false.
        s->height = number(o, "height", 0, where);
        s->suppressed = o.value(QLatin1String("suppress")).toBool();
        s->keepTogether = o.value(QLatin1String("keepTogether")).toBool();
        s->keepWithNext = o.value(QLatin1String("keepWithNext")).toBool();
        s->suppressBlank = o.value(QLatin1String("suppressBlank")).toBool();
        s->growInColumns = o.value(QLatin1String("growInColumns")).toBool();
        s->newPageBefore = o.value(QLatin1String("newPageBefore")).toBool();
        s->newPageAfter = o.value(QLatin1String("newPageAfter")).toBool();
        s->betweenOnly = o.value(QLatin1String("betweenOnly")).toBool();
        // A group header or footer must name an existing group by its "group" key, and the section
        // keeps that group's index; a name no group has fails. Any other kind of section carrying
        // "group" fails as well.
        if (s->kind == SectionKind::GroupHeader || s->kind == SectionKind::GroupFooter) {
            const QString g = o.value(QLatin1String("group")).toString();
            for (size_t i = 0; i < r.groups.size(); ++i)
                if (r.groups[i].name == g)
                    s->group = int(i);
            if (s->group < 0)
                fail(QStringLiteral("nieznana grupa \"%1\" w %2.").arg(g, where));
        } else if (o.contains(QLatin1String("group"))) {
            fail(QStringLiteral("klucz \"group\" tylko w nagłówku i stopce grupy (%1).").arg(where));
        }
        // The objects keep their JSON order. The "labelFor" check runs only after all of them are
        // read, so a label may come before the object it labels, but that object must be in the
        // same section.
        for (const QJsonValue &v : o.value(QLatin1String("objects")).toArray())
            s->objects.push_back(object(r, v.toObject(), baseFont, names));
        for (const auto &ob : s->objects)
            if (!ob->labelFor.isEmpty() && !s->findObject(ob->labelFor))
                fail(QStringLiteral("\"labelFor\" obiektu %1 wskazuje nieznany obiekt \"%2\" (%3).")
                         .arg(ob->name, ob->labelFor, where));
        return s;
    }

    // An object's keys are read in one pass; type-specific keys ("field", "special") are validated
    // only for their own type.
    std::unique_ptr<ReportObject> object(const Report &r, const QJsonObject &o, const FontSpec &baseFont,
                                         QSet<QString> &names) const
    {
        auto ob = std::make_unique<ReportObject>();
        ob->name = o.value(QLatin1String("name")).toString();
        const QString where = QStringLiteral("obiekcie %1").arg(ob->name);
        keys(o, {QStringLiteral("type"),      QStringLiteral("name"),      QStringLiteral("left"),
                 QStringLiteral("top"),       QStringLiteral("width"),     QStringLiteral("height"),
                 QStringLiteral("suppress"),  QStringLiteral("text"),      QStringLiteral("field"),
                 QStringLiteral("format"),    QStringLiteral("summary"),   QStringLiteral("special"),
                 QStringLiteral("font"),      QStringLiteral("color"),     QStringLiteral("align"),
                 QStringLiteral("canGrow"),   QStringLiteral("border"),    QStringLiteral("borderColor"),
                 QStringLiteral("lineStyle"), QStringLiteral("lineColor"), QStringLiteral("lineWidth"),
                 QStringLiteral("fill"),      QStringLiteral("shadow"),    QStringLiteral("picture"),
                 QStringLiteral("logo"),      QStringLiteral("labelFor"),  QStringLiteral("heading"),
                 QStringLiteral("whole"),     QStringLiteral("shrink"),    QStringLiteral("inLine")},
             where);
        if (ob->name.isEmpty() || names.contains(ob->name))
            fail(QStringLiteral("obiekt bez nazwy albo powtórzona nazwa \"%1\".").arg(ob->name));
        names.insert(ob->name);
        // "type" is required; an absent or unknown type fails.
        ob->kind = choice<ObjectKind>(o.value(QLatin1String("type")),
                                      {{"text", ObjectKind::Text},
                                       {"field", ObjectKind::Field},
                                       {"special", ObjectKind::Special},
                                       {"line", ObjectKind::Line},
                                       {"box", ObjectKind::Box},
                                       {"picture", ObjectKind::Picture}},
                                      QStringLiteral("\"type\" w ") + where);
        // Position and size default to 0 when absent.
        ob->left = number(o, "left", 0, where);
        ob->top = number(o, "top", 0, where);
        ob->width = number(o, "width", 0, where);
        ob->height = number(o, "height", 0, where);
        ob->suppressed = o.value(QLatin1String("suppress")).toBool();
        ob->text = o.value(QLatin1String("text")).toString();
        ob->font = font(o.value(QLatin1String("font")), baseFont, where);
        if (o.contains(QLatin1String("color")))
            ob->textColor = color(o.value(QLatin1String("color")), where);
        if (o.contains(QLatin1String("align")))
            ob->align = choice<Align>(o.value(QLatin1String("align")),
                                      {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}},
                                      QStringLiteral("\"align\" w ") + where);
        ob->canGrow = o.value(QLatin1String("canGrow")).toBool();
        ob->whole = o.value(QLatin1String("whole")).toBool();
        ob->shrink = o.value(QLatin1String("shrink")).toBool();
        ob->labelFor = o.value(QLatin1String("labelFor")).toString();
        ob->heading = o.value(QLatin1String("heading")).toString();
        // "inLine" must be an object; a coordinate it leaves out takes the object's own left or
        // top. Example: left 1440, top 300 and "inLine": {"top": 200} give the point (1440, 200).
        if (o.contains(QLatin1String("inLine"))) {
            const QJsonValue v = o.value(QLatin1String("inLine"));
            const QString at = QStringLiteral("\"inLine\" w ") + where;
            if (!v.isObject())
                fail(QStringLiteral("%1: oczekiwano {\"left\": …, \"top\": …}.").arg(at));
            const QJsonObject p = v.toObject();
            keys(p, {QStringLiteral("left"), QStringLiteral("top")}, at);
            ob->inLine = QPointF(number(p, "left", ob->left, at), number(p, "top", ob->top, at));
        }
        // Only a field object takes "field", and its field must be declared; the key on any other
        // type fails instead of being ignored.
        if (ob->kind == ObjectKind::Field) {
            ob->field = o.value(QLatin1String("field")).toString();
            checkField(r, ob->field, where);
        } else if (o.contains(QLatin1String("field"))) {
            fail(QStringLiteral("klucz \"field\" tylko w obiekcie typu \"field\" (%1).").arg(where));
        }
        if (o.contains(QLatin1String("format")))
            ob->format = choice<ValueFormat>(o.value(QLatin1String("format")),
                                             {{"text", ValueFormat::Text},
                                              {"amount", ValueFormat::Amount},
                                              {"amountOrZero", ValueFormat::AmountOrZero},
                                              {"number", ValueFormat::Number},
                                              {"integer", ValueFormat::Integer},
                                              {"date", ValueFormat::Date},
                                              {"datetime", ValueFormat::DateTime},
                                              {"yesno", ValueFormat::YesNo}},
                                             QStringLiteral("\"format\" w ") + where);
        if (o.contains(QLatin1String("summary")))
            ob->summary =
                choice<Summary>(o.value(QLatin1String("summary")), {{"sum", Summary::Sum}, {"count", Summary::Count}},
                                QStringLiteral("\"summary\" w ") + where);
        // A special object must name one of the five specials; on any other type a "special" key
        // passes the keys check and is not read.
        if (ob->kind == ObjectKind::Special)
            ob->special = choice<Special>(o.value(QLatin1String("special")),
                                          {{"pageNumber", Special::PageNumber},
                                           {"pageCount", Special::PageCount},
                                           {"pageNofM", Special::PageNofM},
                                           {"printDate", Special::PrintDate},
                                           {"printTime", Special::PrintTime}},
                                          QStringLiteral("\"special\" w ") + where);
        // A string sets all four sides to one style; an object sets only the sides it names, the
        // others keep ReportObject's default; any other value, or none, leaves the border as it
        // is. Indices follow the order left, top, right, bottom.
        const QJsonValue border = o.value(QLatin1String("border"));
        if (border.isString()) {
            const LineStyle ls = lineStyle(border, where);
            for (auto &b : ob->border)
                b = ls;
        } else if (border.isObject()) {
            const QJsonObject b = border.toObject();
            keys(b, {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"), QStringLiteral("bottom")},
                 QStringLiteral("\"border\" w ") + where);
            const char *sides[4] = {"left", "top", "right", "bottom"};
            for (int i = 0; i < 4; ++i)
                if (b.contains(QLatin1String(sides[i])))
                    ob->border[i] = lineStyle(b.value(QLatin1String(sides[i])), where);
        }
        if (o.contains(QLatin1String("borderColor")))
            ob->borderColor = color(o.value(QLatin1String("borderColor")), where);
        if (o.contains(QLatin1String("lineStyle")))
            ob->lineStyle = lineStyle(o.value(QLatin1String("lineStyle")), where);
        if (o.contains(QLatin1String("lineColor")))
            ob->lineColor = color(o.value(QLatin1String("lineColor")), where);
        // Without "lineWidth" the object keeps ReportObject's default width.
        ob->lineWidth = number(o, "lineWidth", ob->lineWidth, where);
        if (o.contains(QLatin1String("fill")))
            ob->fillColor = color(o.value(QLatin1String("fill")), where);
        ob->dropShadow = o.value(QLatin1String("shadow")).toBool();
        ob->logo = o.value(QLatin1String("logo")).toBool();
        // The picture is loaded from its path while the description loads, so a picture that
        // cannot be read fails the whole designer, not the printout later.
        if (o.contains(QLatin1String("picture"))) {
            const QString file = o.value(QLatin1String("picture")).toString();
            if (!ob->picture.load(file))
                fail(QStringLiteral("nie można wczytać obrazu \"%1\" (%2).").arg(file, where));
        }
        return ob;
    }

    QString m_source;
};

// Example: name "rapDOKKP1" with no folder set gives ":/designers/rapDOKKP1.json".
QString descriptionPath(const QString &name)
{
    const QString dir = folder().isEmpty() ? QStringLiteral(":/designers") : folder();
    return dir + QLatin1Char('/') + name + QStringLiteral(".json");
}

} // namespace

// Parses a description already in memory; source is used only in failure messages.
std::unique_ptr<Report> LoadDesignerJson(const QByteArray &json, const QString &source)
{
    return Loader(source).load(json);
}

// A file that cannot be opened raises FileNotFound; anything wrong in its content raises
// InvalidArgument through Loader::fail.
std::unique_ptr<Report> LoadDesignerFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Raise(ErrNo::FileNotFound,
              QStringLiteral("Nie można odczytać opisu raportu %1: %2").arg(path, f.errorString()));
    return LoadDesignerJson(f.readAll(), path);
}

// An empty name answers false without looking at the folder.
bool DesignerExists(const QString &name) { return !name.isEmpty() && QFile::exists(descriptionPath(name)); }

// Checks existence first, so a missing description raises its own "Nie ma opisu raportu" message;
// each call loads the file again and returns a new report, which is what lets every printout get a
// fresh designer.
std::unique_ptr<Report> CreateDesigner(const QString &name)
{
    if (!DesignerExists(name))
        Raise(ErrNo::FileNotFound, QStringLiteral("Nie ma opisu raportu %1.").arg(name));
    return LoadDesignerFile(descriptionPath(name));
}

// Affects only later loads; setting an empty text goes back to the resources.
void setDesignerFolder(const QString &f) { folder() = f; }

// Later loads whose "code" key names this name run the code; it has to be registered before such a
// load, since load fails on an unregistered name.
void RegisterDesignerCode(const QString &name, DesignerCode code) { codes().insert(name, std::move(code)); }

} // namespace lumo::report
