#pragma once

// The built-in account's stored form and the routines that turn it into the
// clear host, user name and password.

#include <QByteArray>
#include <QString>

namespace korekta::ftp {

// Key-driven character shift, then the upper-case ("!"), Polish-letter ("#")
// and z-acute ("$") position lists. Short texts in the ANSI code page; a list
// character "+", ",", "-" or "." raises the conversion error.
QByteArray ScrambleText(const QByteArray& text, const QByteArray& key, bool lists);
QString ScrambleText(const QString& text, const QString& key, bool lists);

// Three decimal digits per character, the character's code plus one.
QString DecodeTriplets(const QString& text);

// A, C, E, L, N, O, S, Z (both cases) become the Polish letters with diacritics.
QString ToPolishLetters(const QByteArray& text);

// The stored form that ScrambleText (lists on) turns back into `clear`.
// Raises Error with the reason when the stored form cannot carry the text:
// a character outside the code page, more than 255 characters, or a letter
// needing a correction past position 9.
QString StoreScrambled(const QString& clear, const QString& key);

// The account as the program holds it: stored texts and the two keys.
struct StoredAccount {
    QString host;
    QString user;
    QString password;
    QString hostUserKey;
    QString passwordKey;
};

} // namespace korekta::ftp
