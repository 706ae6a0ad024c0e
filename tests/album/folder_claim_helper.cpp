// Another program for the claims' tests, started beside the test program.
//
//   folder_claim_helper hold JOURNALS FOLDER
//       claims FOLDER, says how on its standard output, and stays, saying
//       "called" at each call to come forward, until it is killed;
//   folder_claim_helper open JOURNALS FOLDER
//       claims FOLDER as a program started on one of its photos does,
//       calling a holder to come forward, and says how; ends unless it holds
//       the folder now, which it then does as `hold`.

#include "album/folder_claim.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

const char* outcomeName(album::FolderClaims::Outcome outcome)
{
    switch (outcome) {
    case album::FolderClaims::Outcome::Claimed:
        return "claimed";
    case album::FolderClaims::Outcome::HandedOver:
        return "handed over";
    case album::FolderClaims::Outcome::HeldElsewhere:
        return "held elsewhere";
    case album::FolderClaims::Outcome::Unclaimable:
        return "unclaimable";
    }
    return "?";
}

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return EXIT_FAILURE;
    const bool hold = arguments[1] == QLatin1String("hold");
    album::FolderClaims claims(arguments[2]);
    const auto outcome =
        claims.claim(arguments[3], hold ? album::FolderClaims::WhenHeld::Refuse
                                        : album::FolderClaims::WhenHeld::CallHolder);
    say(outcomeName(outcome));
    if (outcome != album::FolderClaims::Outcome::Claimed)
        return EXIT_SUCCESS;
    QObject::connect(&claims, &album::FolderClaims::called, [] { say("called"); });
    return QCoreApplication::exec();
}
