#ifndef PALANDRY_MAPSCREEN_AVATARSVIEW_H
#define PALANDRY_MAPSCREEN_AVATARSVIEW_H

// CAvatarsView: whom the player speaks to and the figures of the nations
// spoken to. The speak-to row stands under the nation panels, a box per
// nation that still holds a centre; the avatar row shows the ticked nations
// in their moods, and during a playback the nations' reactions to it. A
// power that lost its last centre (news of the world the view subscribes
// to) is announced by its sound. Both rows are the GUI's; the view closes
// them before the screen's GUI goes.

#include <map>
#include <utility>
#include <vector>

#include "foundation/choice.h"
#include "gameworld/gameworld.h"
#include "mapscreen/gamescreenview.h"
#include "negotiation/language.h"
#include "panels/avataroption.h"

class CSpeakToOption;
class TAvatarRepository;
class TNation;
class TParticipant;
template <class T>
class CSpreadListBox;

class CAvatarsView : public CGameScreenView, public CChoiceListener<CSpeakToOption>, private CGameWorldListener
{
public:
    // The avatars' figures come from the repository (none without one).
    CAvatarsView( CGameScreenHost& Host, const TAvatarRepository* pAvatars );
    ~CAvatarsView() override;

    // The avatar row, empty; the speak-to row is made when the game starts.
    void BuildAvatarRow();
    // Before the screen's GUI goes.
    void Close();

    // Whom the player speaks to: the local nation and the ticked nations.
    CNationSet GetSpeakToNations() const;
    void SetSpeakToNations( const CNationSet& Nations );
    void OnChoiceChanged( CChoiceInterface<CSpeakToOption>* pChoice ) override;
    // The speak-to row, made once and filled anew.
    void BuildSpeakToRow();
    CSpreadListBox<CSpeakToOption>* GetSpeakToList() const { return _pSpeakToList; }
    // The nations the speak-to row addresses now (the avatars show them).
    const std::vector<TNation*>& GetAddressedNations() const { return _AddressedNations; }
    // After a turn: the rows follow who still holds centres, and the row
    // stands aside while a phase resolves.
    void UpdateSpeakToRow();

    // The avatar row: the moods of the participants, and a figure for
    // exactly the given nations.
    void ShowAvatars( std::vector<TNation*> Nations );
    // The avatars of the nations in the pairs play their reactions to a
    // step of the playback; reactions still playing are kept when the
    // same nation has one again.
    void ShowReactions( std::vector<std::pair<TNation*, CReaction>> Reactions );
    void ClearAvatars();
    CSpreadListBox<CAvatarOption>* GetAvatarRow() const { return _pAvatarRow; }
    // The nations of the avatar row, in its order; the nation of a row.
    std::vector<TNation*> GetAvatarNations() const;
    TNation* GetAvatarNation( CAvatarOption* pRow ) const;
    // Around a playback: the row hides when it starts, and comes back to
    // the nations the player speaks to, in their moods, when it is over.
    void HideAvatars();
    void RestAvatars();

private:
    void OnNationEliminated( TNation* pNation ) override;
    // The participants' moods: their centres now against the last movement
    // phase of an earlier year, or against the phase just before.
    void UpdateMoods( bool bAgainstLastYear );
    // Loads the figures and uniforms of every participant, so that the
    // first reactions of a playback do not wait for them.
    void ReadyFigures();
    // The avatars' figures (an empty repository without one).
    const TAvatarRepository& GetFigures() const;
    CAvatarOption* MakeAvatar( TParticipant* pParticipant, CReaction* pReaction );
    void DeleteAvatar( CAvatarOption* pRow );
    void PlaceAvatars();

    const TAvatarRepository* _pAvatars;
    CSpreadListBox<CSpeakToOption>* _pSpeakToList = nullptr;
    CSpreadListBox<CAvatarOption>* _pAvatarRow = nullptr;
    std::map<CAvatarOption*, TNation*> _AvatarNations;
    // The avatar row shows a playback's reactions.
    bool _bAvatarsReacting = false;
    // The row shows reactions now (drawn at their pose rate).
    bool _bReactionsShown = false;
    std::vector<TNation*> _AddressedNations;
};

#endif
