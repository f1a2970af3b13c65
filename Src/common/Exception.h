#pragma once
// The common exception base. Every failure of the program is one class derived
// from it, carrying a message in the current language; ClassName() gives the
// name shown by the central error display ("Wyjątek %s: %s").

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message = QString());
    ~Exception() override = default;

    const QString& Message() const { return FMessage; }
    // A new message for the same failure (a caller that knows more adds it
    // before passing the exception on).
    void SetMessage(QString message);
    // Name of the concrete class; "Exception" for the base itself.
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return FWhat.constData(); }

protected:
    QString FMessage;
    QByteArray FWhat;
};

// Declares an exception class derived from Parent with the same constructors.
#define ORM_DECLARE_EXCEPTION(Name, Parent)                                   \
    class Name : public Parent {                                              \
    public:                                                                   \
        using Parent::Parent;                                                 \
        const char* ClassName() const override { return #Name; }              \
    }
