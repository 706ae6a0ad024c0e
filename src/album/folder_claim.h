#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace album {

// A running program's claim on the work folders it has open, so that no two
// programs keep one folder's journal, each from its own view. A claim is the
// system's lock on a file beside the folder's journal, named from the same
// key (platform::FileLock): the system lets it go with a program that ends,
// also killed or crashed, and a live program's lock holds however long it
// runs. Beside the lock, a folder of calls: a program that finds the folder
// held leaves a call there, and the holder comes forward.
class FolderClaims : public QObject
{
    Q_OBJECT

public:
    // `journalFolder` is the journals' folder; empty: nothing is claimed.
    explicit FolderClaims(QString journalFolder, QObject* parent = nullptr);
    ~FolderClaims() override;

    // What a claim does when another running program holds the folder.
    enum class WhenHeld
    {
        Refuse,     // ends HeldElsewhere
        CallHolder, // calls that program and waits for its answer
    };

    enum class Outcome
    {
        Claimed,       // held by this program now (or already)
        HandedOver,    // held by another, which took the call and comes forward
        HeldElsewhere, // held by another running program
        Unclaimable,   // no lock can be made here: the folder goes unclaimed
    };

    // Claims the folder at `folderPath` beside those held now. When another
    // running program holds it and `whenHeld` says to call it, leaves it a call and
    // waits until the holder takes it (HandedOver), gives the folder up
    // (Claimed), or has not answered for `answerMs` (HeldElsewhere).
    Outcome claim(const QString& folderPath, WhenHeld whenHeld = WhenHeld::Refuse,
                  int answerMs = longestAnswerMs);
    // How long a caller waits at most: a call older than that is no call.
    static constexpr int longestAnswerMs = 10000;
    // After the last claim, once its folder is open: gives up every other.
    void keepLatest();
    // After the last claim, when its folder did not open: gives it up,
    // unless it was held before.
    void dropLatest();
    void releaseAll();

signals:
    // Another program was asked to open a folder held here; it has ended.
    // A call that its program left behind, killed while it waited, is taken
    // away unanswered.
    void called();

private:
    struct Held;
    // Takes the lock of `held`; when another running program holds it, calls
    // that program and waits for its answer as claim() says. Nothing once
    // the lock is taken, else how the claim ends.
    static std::optional<Outcome> takeLock(Held& held, WhenHeld whenHeld, int answerMs);
    // Holds the folder whose lock `held` has taken, and answers its calls.
    void hold(const QString& folder, std::unique_ptr<Held> held);
    void answerCalls(const QString& folder);

    QString journalFolder_;
    std::map<QString, std::unique_ptr<Held>> held_; // by canonicalFolder
    QString latest_;
    bool latestIsNew_ = false;
};

} // namespace album
