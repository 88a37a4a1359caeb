/*
 * Builds one HTML table from the document's present values and puts it into a label. Nothing
 * follows the document by itself: the constructor fills the label once, and later changes show
 * after the next Refresh.
 */
#include "ui/DocumentStateView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "project/document.h"
#include "project/value_texts.h"
#include "ui/qt_text.h"

namespace vrx::ui {
namespace {

QString modeName(int mode) {
    switch (mode) {
    case 0: return QStringLiteral("INIT");
    case 1: return QStringLiteral("MANUAL");
    case 2: return QStringLiteral("START");
    case 3: return QStringLiteral("STOP");
    }
    return QStringLiteral("?");
}

// One byte per part, highest first: 0x01020A03 gives 1.2.10.3.
QString versionText(std::uint32_t v) {
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

}  // namespace

DocumentStateView::DocumentStateView(CProjectDoc& document, QString heading, QWidget* parent)
    : QWidget(parent), document_(document), heading_(std::move(heading)), label_(new QLabel(this)) {
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(label_);
    Refresh();
}

// Reads the document without taking its turn lock, so the caller holds it while the link thread
// runs.
void DocumentStateView::Refresh() {
    const CProjectDoc& d = document_;
    auto row = [](const QString& key, const QString& value) {
        // Both texts go in with one arg call, so a project name that contains %2 is not taken for
        // a placeholder; the escaping keeps it from being read as markup.
        return QStringLiteral("<tr><td style='padding-right:16px'><b>%1</b></td><td>%2</td></tr>")
            .arg(key.toHtmlEscaped(), value.toHtmlEscaped());
    };
    QString html = QStringLiteral("<h3>%1</h3><table>").arg(heading_.toHtmlEscaped());
    if (d.hasProject()) {
        html += row(tr("Project"), QString::fromStdString(d.projectName()));
        html += row(tr("Records"), QString::number(qulonglong(d.records.size())));
        html += row(tr("First record"), QString::fromStdString(timeText(d.firstTime, false)));
        html += row(tr("Last record"), QString::fromStdString(timeText(d.lastTime, false)));
        html += row(tr("Interval"), QString::fromStdString(intervalText(d.params.interval)));
    } else {
        html += row(tr("Project"), tr("none open"));
    }
    const char* name = d.selection.deviceName;
    // The address is tested first, so 0xFFFF shows a direct connection even when a device name is
    // set; an empty name means that no instrument is chosen.
    html += row(tr("Instrument"), d.selection.deviceAddress == 0xFFFF ? tr("direct connection")
                                  : name[0]                         ? fieldQt(d.selection.deviceName)
                                                                    : tr("none chosen (lines without address)"));
    html += row(tr("Link"), d.online ? tr("on-line") : tr("off-line"));
    if (d.online) {
        html += row(tr("Identification"), QString::fromLatin1(d.deviceId) + QStringLiteral("  ") + versionText(d.deviceVersion));
        html += row(tr("Mode"), modeName(d.status.lastMode));
        html += row(tr("Synchronized"), d.synchronized ? tr("yes") : tr("no"));
    }
    html += QStringLiteral("</table>");
    label_->setText(html);
}

// Gives the HTML source set by Refresh, not the plain text seen on the screen.
QString DocumentStateView::text() const { return label_->text(); }

}  // namespace vrx::ui
