#pragma once
// The window's hold on the shared document while it reads or paints it: the document's turn lock,
// which the link thread holds while it works and lets go of while it waits (ui/link_thread.h).
// Nests; a null document holds nothing.
#include "project/document.h"

namespace vrx::ui {

class DocumentHold {
public:
    explicit DocumentHold(const CProjectDoc* doc) : lock_(doc ? &doc->turn() : nullptr) {
        if (lock_) lock_->lock();
    }
    explicit DocumentHold(const CProjectDoc& doc) : DocumentHold(&doc) {}
    ~DocumentHold() {
        if (lock_) lock_->unlock();
    }
    DocumentHold(const DocumentHold&) = delete;
    DocumentHold& operator=(const DocumentHold&) = delete;

private:
    TurnLock* lock_;
};

}  // namespace vrx::ui
