#include "propertypanel.h"

#include "designdocument.h"

#include "report/barcode/symbology.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace report {
namespace {

template <typename T>
T* as(ReportObject& object) {
    return dynamic_cast<T*>(&object);
}

// The least width and height of a barcode's box, mm: the smallest step the
// boxes show.
constexpr double kLeastBarcodeSide = 0.1;

// Shows value in box unless the box shows it already: setting the same value
// again would rewrite the text being typed ("12." to "12.0") under the cursor.
void showValue(QDoubleSpinBox* box, double value) {
    if (box->textFromValue(value) != box->textFromValue(box->value())) {
        box->setValue(value);
    }
}

// Completion of an editable list shows the entries that begin with what is
// typed. Inline completion would fill in the rest of the first one, and
// Enter or leaving the box would then take that instead of what was typed.
void suggestOnly(QComboBox* box) {
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
}

// The entry of the font list that a typed family name means, in any letter
// case, or -1. A family that more than one maker installs is listed once per
// maker, as "C059 [urw]"; its name alone means its first entry.
int findFamily(const QFontComboBox* box, const QString& typed) {
    return box->findText(QRegularExpression::anchoredPattern(QRegularExpression::escape(typed) +
                                                             QStringLiteral(R"((?: \[[^\]]*\])?)")),
                         Qt::MatchRegularExpression);
}

} // namespace

PropertyPanel::PropertyPanel(DesignDocument& doc, QWidget* parent)
    : QWidget(parent)
    , m_doc(doc)
    , m_form(new QFormLayout(this)) {
    setObjectName(QStringLiteral("propertyPanel"));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("name"));
    m_x = millimetres("x", -1000);
    m_y = millimetres("y", -1000);
    m_width = millimetres("width", 0);
    m_height = millimetres("height", 0);
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("text"));
    m_font = new QFontComboBox;
    m_font->setObjectName(QStringLiteral("font"));
    // A typed name is taken only when it names an installed family.
    m_font->setInsertPolicy(QComboBox::NoInsert);
    suggestOnly(m_font);
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    m_fontSize->setRange(1, 500);
    m_fontSize->setDecimals(1);
    m_fontSize->setSuffix(QStringLiteral(" 磅"));
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_bold->setObjectName(QStringLiteral("bold"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    m_italic->setObjectName(QStringLiteral("italic"));
    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("hAlign"));
    m_hAlign->addItems(
        {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("vAlign"));
    m_vAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    m_wordWrap = new QCheckBox(QStringLiteral("自动换行"));
    m_wordWrap->setObjectName(QStringLiteral("wordWrap"));
    m_shrink = new QCheckBox(QStringLiteral("缩小字体以适应"));
    m_shrink->setObjectName(QStringLiteral("shrinkToFit"));
    m_minSize = new QDoubleSpinBox;
    m_minSize->setObjectName(QStringLiteral("minFontSize"));
    m_minSize->setRange(1, 500);
    m_minSize->setDecimals(1);
    m_minSize->setSuffix(QStringLiteral(" 磅"));
    m_rotation = new QComboBox;
    m_rotation->setObjectName(QStringLiteral("rotation"));
    m_rotation->addItems(
        {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("format"));
    m_format->setEditable(true);
    suggestOnly(m_format);
    m_format->addItems({QString(), QStringLiteral("0.00"), QStringLiteral("¥0.00"),
                        QStringLiteral("#,##0.00"), QStringLiteral("0")});
    m_symbology = new QComboBox;
    m_symbology->setObjectName(QStringLiteral("symbology"));
    for (const barcode::SymbologyInfo* info : barcode::symbologies()) {
        m_symbology->addItem(QLatin1String(info->title), static_cast<int>(info->id));
    }
    m_showText = new QCheckBox(QStringLiteral("显示文字"));
    m_showText->setObjectName(QStringLiteral("showText"));
    m_lineWidth = millimetres("lineWidth", 0.05);
    m_lineWidth->setSingleStep(0.1);

    m_form->addRow(QStringLiteral("名称"), m_name);
    m_form->addRow(QStringLiteral("左 (mm)"), m_x);
    m_form->addRow(QStringLiteral("上 (mm)"), m_y);
    m_form->addRow(QStringLiteral("宽 (mm)"), m_width);
    m_form->addRow(QStringLiteral("高 (mm)"), m_height);
    m_form->addRow(QStringLiteral("内容"), m_text);
    m_form->addRow(QStringLiteral("条码类型"), m_symbology);
    m_form->addRow(QString(), m_showText);
    m_form->addRow(QStringLiteral("字体"), m_font);
    m_form->addRow(QStringLiteral("字号"), m_fontSize);
    m_form->addRow(QString(), m_bold);
    m_form->addRow(QString(), m_italic);
    m_form->addRow(QStringLiteral("水平对齐"), m_hAlign);
    m_form->addRow(QStringLiteral("垂直对齐"), m_vAlign);
    m_form->addRow(QString(), m_wordWrap);
    m_form->addRow(QString(), m_shrink);
    m_form->addRow(QStringLiteral("最小字号"), m_minSize);
    m_form->addRow(QStringLiteral("旋转"), m_rotation);
    m_form->addRow(QStringLiteral("显示格式"), m_format);
    m_form->addRow(QStringLiteral("线宽 (mm)"), m_lineWidth);

    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_name->text().trimmed();
        const int taken = m_doc.content().indexOf(name);
        if (name.isEmpty() ||
            (taken >= 0 && m_doc.content().objects[taken].get() != m_doc.current())) {
            refresh(); // names stay unique and not blank
            return;
        }
        edit(QStringLiteral("名称"), [name](ReportObject& o) { o.name = name; });
    });
    // Spin boxes apply every value as it comes (arrows, wheel, typing), so
    // that no change waits for the box to lose focus.
    const auto geometry = [this](QDoubleSpinBox* box, auto set) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box, set](double value) {
            edit(
                QStringLiteral("位置和大小"),
                [value, set](ReportObject& o) { set(o.geometry, value); }, box);
        });
    };
    geometry(m_x, [](QRectF& r, double v) { r.moveLeft(v); });
    geometry(m_y, [](QRectF& r, double v) { r.moveTop(v); });
    geometry(m_width, [](QRectF& r, double v) { r.setWidth(v); });
    geometry(m_height, [](QRectF& r, double v) { r.setHeight(v); });
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        edit(QStringLiteral("内容"), [t = m_text->text()](ReportObject& o) { o.setExpression(t); });
    });
    const auto text = [this](const QString& what, auto set, QDoubleSpinBox* box = nullptr) {
        return [this, what, set, box] {
            edit(
                what,
                [set](ReportObject& o) {
                    if (auto* t = as<TextObject>(o)) {
                        set(*t);
                    }
                },
                box);
        };
    };
    // The font box's text changes with every key and with the completion it
    // offers, so a font is taken only when chosen from the list or when the
    // operator finishes typing its name.
    const auto takeFont = [this, text](int index) {
        text(QStringLiteral("字体"),
             [f = m_font->itemText(index)](TextObject& t) { t.fontFamily = f; })();
    };
    connect(m_font, &QComboBox::activated, this, takeFont);
    connect(m_font->lineEdit(), &QLineEdit::editingFinished, this, [this, takeFont] {
        // Only typing counts: the box shows a substitute for a font not installed.
        if (!m_font->lineEdit()->isModified()) {
            return;
        }
        const int index = findFamily(m_font, m_font->currentText());
        if (index < 0) {
            refresh(); // no such family: the box shows the font in use again
            return;
        }
        takeFont(index);
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this,
            text(
                QStringLiteral("字号"), [this](TextObject& t) { t.fontSize = m_fontSize->value(); },
                m_fontSize));
    connect(m_bold, &QCheckBox::clicked, this,
            text(QStringLiteral("粗体"), [this](TextObject& t) { t.bold = m_bold->isChecked(); }));
    connect(
        m_italic, &QCheckBox::clicked, this,
        text(QStringLiteral("斜体"), [this](TextObject& t) { t.italic = m_italic->isChecked(); }));
    connect(m_hAlign, &QComboBox::activated, this,
            text(QStringLiteral("水平对齐"), [this](TextObject& t) {
                t.hAlign = static_cast<HAlign>(m_hAlign->currentIndex());
            }));
    connect(m_vAlign, &QComboBox::activated, this,
            text(QStringLiteral("垂直对齐"), [this](TextObject& t) {
                t.vAlign = static_cast<VAlign>(m_vAlign->currentIndex());
            }));
    connect(m_wordWrap, &QCheckBox::clicked, this,
            text(QStringLiteral("自动换行"),
                 [this](TextObject& t) { t.wordWrap = m_wordWrap->isChecked(); }));
    connect(m_shrink, &QCheckBox::clicked, this,
            text(QStringLiteral("缩小字体以适应"),
                 [this](TextObject& t) { t.shrinkToFit = m_shrink->isChecked(); }));
    connect(m_minSize, &QDoubleSpinBox::valueChanged, this,
            text(
                QStringLiteral("最小字号"),
                [this](TextObject& t) { t.minFontSize = m_minSize->value(); }, m_minSize));
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this,
            text(QStringLiteral("显示格式"),
                 [this](TextObject& t) { t.format = m_format->currentText(); }));
    connect(m_format, &QComboBox::activated, this,
            text(QStringLiteral("显示格式"),
                 [this](TextObject& t) { t.format = m_format->currentText(); }));
    connect(m_rotation, &QComboBox::activated, this, [this] {
        edit(QStringLiteral("旋转"), [r = m_rotation->currentIndex() * 90](ReportObject& o) {
            if (auto* t = as<TextObject>(o)) {
                t->rotation = r;
            } else if (auto* b = as<BarcodeObject>(o)) {
                b->rotation = r;
            }
        });
    });
    connect(m_symbology, &QComboBox::activated, this, [this] {
        edit(QStringLiteral("条码类型"),
             [s = static_cast<Symbology>(m_symbology->currentData().toInt())](ReportObject& o) {
                 if (auto* b = as<BarcodeObject>(o)) {
                     b->symbology = s;
                 }
             });
    });
    connect(m_showText, &QCheckBox::clicked, this, [this] {
        edit(QStringLiteral("显示文字"), [on = m_showText->isChecked()](ReportObject& o) {
            if (auto* b = as<BarcodeObject>(o)) {
                b->showText = on;
            }
        });
    });
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        edit(
            QStringLiteral("线宽"),
            [w](ReportObject& o) {
                if (auto* l = as<LineObject>(o)) {
                    l->lineWidth = w;
                } else if (auto* r = as<RectObject>(o)) {
                    r->lineWidth = w;
                }
            },
            m_lineWidth);
    });
    // Enter or leaving a spin box ends its run: what comes next is a new step.
    for (QDoubleSpinBox* box : {m_x, m_y, m_width, m_height, m_fontSize, m_minSize, m_lineWidth}) {
        connect(box, &QAbstractSpinBox::editingFinished, this, [this] { m_run = {}; });
    }
    // The boxes' own undo and redo would act on their text alone.
    for (QWidget* widget : findChildren<QWidget*>()) {
        widget->installEventFilter(this);
    }

    connect(&m_doc, &DesignDocument::selectionChanged, this, &PropertyPanel::refresh);
    connect(&m_doc, &DesignDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

QDoubleSpinBox* PropertyPanel::millimetres(const char* name, double min) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(min, 10000);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    return box;
}

void PropertyPanel::setRowShown(QWidget* field, bool shown) {
    m_form->setRowVisible(field, shown);
}

void PropertyPanel::finishEditing() {
    QWidget* editor = window()->focusWidget();
    if (!editor || !isAncestorOf(editor)) {
        return;
    }
    // A list of suggestions still open over the box would keep its focus.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    // The box takes what it holds as it loses the focus, and goes on with
    // the focus given back.
    editor->clearFocus();
    editor->setFocus();
}

bool PropertyPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Left unaccepted, the key goes on to the designer's undo and redo.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyPanel::edit(const QString& what, const std::function<void(ReportObject&)>& change,
                         QDoubleSpinBox* box) {
    ReportObject* object = m_doc.current();
    if (m_filling || !object) {
        return;
    }
    m_doc.changeObjects({object}, change, what, box ? runOf(box) : -1);
}

int PropertyPanel::runOf(QDoubleSpinBox* box) {
    // Typing leaves the box's text modified; a step rewrites it.
    const bool typed = box->findChild<QLineEdit*>()->isModified();
    if (box != m_run.box || typed != m_run.typed) {
        m_run = {box, typed, m_doc.newMergeId()};
    }
    return m_run.mergeId;
}

void PropertyPanel::refresh() {
    ReportObject* object = m_doc.current();
    setEnabled(object != nullptr);
    const QSignalBlocker block(m_font);
    m_filling = true;
    const bool text = object && object->kind() == ObjectKind::Text;
    const bool code = object && object->kind() == ObjectKind::Barcode;
    const bool stroke =
        object && (object->kind() == ObjectKind::Line || object->kind() == ObjectKind::Rect);
    for (QWidget* w : {static_cast<QWidget*>(m_font), static_cast<QWidget*>(m_fontSize),
                       static_cast<QWidget*>(m_bold), static_cast<QWidget*>(m_italic),
                       static_cast<QWidget*>(m_hAlign), static_cast<QWidget*>(m_vAlign),
                       static_cast<QWidget*>(m_wordWrap), static_cast<QWidget*>(m_shrink),
                       static_cast<QWidget*>(m_minSize), static_cast<QWidget*>(m_format)}) {
        setRowShown(w, text || !object);
    }
    setRowShown(m_text, text || code || !object);
    setRowShown(m_rotation, text || code || !object);
    setRowShown(m_symbology, code);
    setRowShown(m_showText, code);
    setRowShown(m_lineWidth, stroke);
    if (!object) {
        m_filling = false;
        return;
    }
    m_name->setText(object->name);
    // A barcode box without width or height draws no symbol.
    for (QDoubleSpinBox* box : {m_width, m_height}) {
        box->setMinimum(code ? kLeastBarcodeSide : 0);
    }
    showValue(m_x, object->geometry.x());
    showValue(m_y, object->geometry.y());
    showValue(m_width, object->geometry.width());
    showValue(m_height, object->geometry.height());
    m_text->setText(object->expression());
    if (auto* t = as<TextObject>(*object)) {
        m_font->setCurrentFont(QFont(t->fontFamily));
        showValue(m_fontSize, t->fontSize);
        m_bold->setChecked(t->bold);
        m_italic->setChecked(t->italic);
        m_hAlign->setCurrentIndex(static_cast<int>(t->hAlign));
        m_vAlign->setCurrentIndex(static_cast<int>(t->vAlign));
        m_wordWrap->setChecked(t->wordWrap);
        m_shrink->setChecked(t->shrinkToFit);
        showValue(m_minSize, t->minFontSize);
        m_rotation->setCurrentIndex(t->rotation / 90);
        m_format->setCurrentText(t->format);
    } else if (auto* b = as<BarcodeObject>(*object)) {
        m_symbology->setCurrentIndex(m_symbology->findData(static_cast<int>(b->symbology)));
        m_showText->setChecked(b->showText);
        m_rotation->setCurrentIndex(b->rotation / 90);
    } else if (auto* l = as<LineObject>(*object)) {
        showValue(m_lineWidth, l->lineWidth);
    } else if (auto* r = as<RectObject>(*object)) {
        showValue(m_lineWidth, r->lineWidth);
    }
    m_filling = false;
}

} // namespace report
