#ifndef MORVANE_FOUNDATION_GRAMMAR_H
#define MORVANE_FOUNDATION_GRAMMAR_H

// CGrammar: the language and the grammatical attributes of a text. The same
// record says what a caller asks for when it renders a text (the requested
// grammar) and what a variant of a text was written for (the variant's
// grammar); GetScore says how well the two agree.

#include "foundation/string.h"

// Languages: the grammar's language field and the column order of the
// localisation table.
enum ELanguage
{
    LANGUAGE_CODE = 0,      // the key's own text, in the code's own words
    LANGUAGE_ENGLISH = 1,
    LANGUAGE_GERMAN = 2,
    LANGUAGE_FRENCH = 3,
    LANGUAGE_SWEDISH = 4
};

enum ENumber
{
    NUMBER_SINGULAR = 0,
    NUMBER_PLURAL = 1
};

enum ECase
{
    CASE_SUBJECT = 0,
    CASE_DIRECT_OBJECT = 1,
    CASE_INDIRECT_OBJECT = 2
};

enum EGender
{
    GENDER_MASCULINE = 0,
    GENDER_FEMININE = 1,
    GENDER_NEUTER = 2
};

class CGrammar
{
public:
    // The empty grammar: language 0, singular, subject, masculine.
    CGrammar();
    // Note the order: the language comes last.
    CGrammar( int nNumber, int nCase, int nGender, int nLanguage );
    // The empty grammar with the marks of the text ("PLURAL|FEMININE")
    // applied in order. The language is never set from marks.
    explicit CGrammar( const CString& Marks );

    // Sets the field that the keyword names ("PLURAL", "DIRECT_OBJECT",
    // "NEUTER", ...); any other text changes nothing. Exact comparison.
    void ApplyKeyword( const CString& Keyword );

    // The names of the number, the gender and the case, in this order,
    // joined by "|", each left out when 0. The language is not written.
    CString ToText() const;

    // Agreement of this requested grammar with a variant's grammar: higher
    // is better.
    int GetScore( const CGrammar& Variant ) const;

    int GetLanguage() const { return _nLanguage; }
    int GetNumber() const { return _nNumber; }
    int GetCase() const { return _nCase; }
    int GetGender() const { return _nGender; }
    void SetLanguage( int nLanguage ) { _nLanguage = nLanguage; }
    void SetNumber( int nNumber ) { _nNumber = nNumber; }
    void SetCase( int nCase ) { _nCase = nCase; }
    void SetGender( int nGender ) { _nGender = nGender; }

    bool operator==( const CGrammar& Other ) const;
    bool operator!=( const CGrammar& Other ) const { return !( *this == Other ); }

private:
    int _nLanguage;
    int _nNumber;
    int _nCase;
    int _nGender;
};

// "CODE", "ENGLISH", "GERMAN", "FRENCH" or "SWEDISH" for 0 to 4; the empty
// text for any other language.
CString GetLanguageName( int nLanguage );

#endif
