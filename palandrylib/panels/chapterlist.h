#ifndef PALANDRY_PANELS_CHAPTERLIST_H
#define PALANDRY_PANELS_CHAPTERLIST_H

// The lessons and the campaign the front end offers. A lesson is a ".cfg"
// file in the tutorial folder naming its scenario and its tutorial script;
// the campaign file lists chapters, each a scenario with a briefing and a
// debriefing, whose match is loaded as soon as the chapter has been read.

#include <memory>
#include <vector>
#include <utility>

#include "adjudication/briefing.h"
#include "foundation/persistent.h"
#include "foundation/string.h"

class Match;
class TMapRepository;
class TPlayerRepository;

class CTutorialChapterFile : public CPersistent
{
public:
    void ReadToken( CParser& Parser, int nKey ) override;
    CString GetScenario() const { return _Scenario; }
    CString GetTutorial() const { return _Tutorial; }
    CString GetName() const { return _Name; }
    // The file it was read from.
    CString GetPath() const { return _Path; }
    void SetPath( const CString& Path ) { _Path = Path; }

private:
    CString _Scenario;
    CString _Tutorial;
    CString _Name;
    CString _Path;
};

class CChapterSetup
{
public:
    // Reads every file of the folder whose name ends in ".cfg" (case
    // matters), in the order of their names.
    explicit CChapterSetup( const CString& FolderName );
    const std::vector<std::unique_ptr<CTutorialChapterFile>>& GetChapters() const { return _Chapters; }
    const CString& GetFolderName() const { return _FolderName; }

private:
    std::vector<std::unique_ptr<CTutorialChapterFile>> _Chapters;
    CString _FolderName;
};

class CChapterPresence : public CPersistent
{
public:
    void ReadToken( CParser& Parser, int nKey ) override;
    CString Location = CString( "Unread location" );
    CString Nation = CString( "Unread nation" );
};

class CChapter : public CPersistent, public CCreator
{
public:
    CChapter( TMapRepository* pMaps, TPlayerRepository* pPlayers );
    ~CChapter() override;
    CChapter( const CChapter& ) = delete;
    CChapter& operator=( const CChapter& ) = delete;

    void ReadToken( CParser& Parser, int nKey ) override;
    // Loads the scenario into the chapter's match.
    void OnEnd() override;
    CPersistent* Create( CParser& Parser, int nKey ) override;

    virtual CString GetName() const { return _Name; }
    const CString& GetScenario() const { return _Scenario; }
    CBriefing* GetBriefing() const { return _pBriefing.get(); }
    CBriefing* GetDebriefing() const { return _pDebriefing.get(); }
    // Null when the scenario could not be read.
    Match* GetMatch() const { return _pMatch.get(); }
    // Hands the match over: the chapter keeps none afterwards.
    std::unique_ptr<Match> ReleaseMatch() { return std::move( _pMatch ); }

private:
    CString _Name;
    std::unique_ptr<CBriefing> _pBriefing;
    std::unique_ptr<CBriefing> _pDebriefing;
    TMapRepository* _pMaps;
    TPlayerRepository* _pPlayers;
    CString _Scenario;
    std::unique_ptr<Match> _pMatch;
};

class CChapterList : public CPersistent
{
public:
    CChapterList( TMapRepository* pMaps, TPlayerRepository* pPlayers );
    ~CChapterList() override;
    void ReadToken( CParser& Parser, int nKey ) override;

    virtual CString GetName() const { return _Name; }
    const std::vector<std::unique_ptr<CChapter>>& GetChapters() const { return _Chapters; }

    // Reads a campaign file; false when it cannot be opened.
    bool ReadFile( const CString& FileName );

private:
    CString _Name;
    TMapRepository* _pMaps;
    TPlayerRepository* _pPlayers;
    std::vector<std::unique_ptr<CChapter>> _Chapters;
};

#endif
