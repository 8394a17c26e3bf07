#pragma once

// One copy per user session: a lock file in the runtime folder decides who is first, and a local
// server beside it lets a second copy ask the first to bring its window forward.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(const QString& name = QStringLiteral("Mirelda Utility"),
                             QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this process is the first copy (it then owns the lock and listens). False when
    // another copy runs; that copy has been asked to raise its window.
    bool Acquire();

    QString LockPath() const;
    QString ServerPath() const;

signals:
    void raiseRequested();

private:
    void OnNewConnection();
    bool AskFirstToRaise() const;

    QString m_strName;
    std::unique_ptr<QLockFile> m_pLock;
    std::unique_ptr<QLocalServer> m_pServer;
};
