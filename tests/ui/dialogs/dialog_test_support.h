#pragma once
// What the dialog QtTests share: scripted prompts, a data folder of their own, and driving the real
// widgets as a user does (choosing from a drop-down with the keyboard, typing over a text, answering
// a modal dialog that a click opens).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/data_dir.h"
#include "platform/prompts.h"

namespace vrx::uitest {

// Records each message and answers from the script; afterwards Ok/Yes.
class ScriptedPrompts final : public Prompts {
public:
    explicit ScriptedPrompts(std::vector<int> answers = {}) : answers_(std::move(answers)) { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }
    int Show(int id, PromptIcon, PromptButtons buttons, const std::string& text) override {
        ids.push_back(id);
        texts.push_back(text);
        if (next_ < answers_.size()) return answers_[next_++];
        return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel ? AnswerYes : AnswerOk;
    }
    std::vector<int> ids;
    std::vector<std::string> texts;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
};

class ScopedDataFolder {
public:
    ScopedDataFolder() : previous_(dataDir()) { setDataDir(dir_.path().toStdString()); }
    ~ScopedDataFolder() { setDataDir(previous_); }
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    std::string previous_;
};

// Chooses `text` in a drop-down with the keyboard, so the box reports it as the user's choice.
inline bool choose(QComboBox* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
    return box->currentText() == text;
}

// Replaces what an edit (or an editable box) holds by typing.
inline void typeOver(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
inline void typeOver(QComboBox* box, const QString& text) { typeOver(box->lineEdit(), text); }

// Runs `drive` on the modal dialog that the next step opens, once it is shown.
inline void whenModal(std::function<void(QWidget*)> drive) {
    QTimer::singleShot(0, [drive = std::move(drive)] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        drive(modal);
    });
}

}  // namespace vrx::uitest
