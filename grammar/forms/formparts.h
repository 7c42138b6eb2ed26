#pragma once
// Small pieces shared by the grammar's editor dialogs: Yes/No bytes in three-state check boxes,
// memo texts with their Windows line ends and length limit, and the loading guard.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <cstdint>
#include <exception>
#include <string>

#include "ui/uiservices.h"

// Byte 1 checked, 0 unchecked, any other byte (the null marker 255) grey.
Qt::CheckState CheckStateOfByte(uint8_t Value);
// Checked 1, unchecked 0, grey 255.
uint8_t ByteOfCheckState(Qt::CheckState State);

// A three-state check box that clicks through unchecked, checked and grey, in that order.
class TTriStateCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TTriStateCheckBox(const QString &Caption, QWidget *Parent = nullptr);
    void SetByte(uint8_t Value) { setCheckState(CheckStateOfByte(Value)); }
    uint8_t Byte() const { return ByteOfCheckState(checkState()); }

protected:
    void nextCheckState() override;
};

// A memo of at most MaxLength characters (longer input is cut as it arrives) whose text crosses
// to the grammar in Windows-1252 with CR LF between lines. FocusLost follows the focus leaving it.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    TMemo(int AMaxLength, QWidget *Parent = nullptr);
    std::string Text() const;
    void SetText(const std::string &Text);
    int MaxLength;

signals:
    void FocusLost();

protected:
    void focusOutEvent(QFocusEvent *E) override;

private:
    void Limit();
};

// Sets a flag for a scope, also when the scope is left by an exception.
class TLoadingScope {
public:
    explicit TLoadingScope(bool &Flag) : flag_(Flag) { flag_ = true; }
    ~TLoadingScope() { flag_ = false; }
    TLoadingScope(const TLoadingScope &) = delete;
    TLoadingScope &operator=(const TLoadingScope &) = delete;

private:
    bool &flag_;
};

