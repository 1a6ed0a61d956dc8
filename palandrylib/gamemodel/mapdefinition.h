#ifndef PALANDRY_GAMEMODEL_MAPDEFINITION_H
#define PALANDRY_GAMEMODEL_MAPDEFINITION_H

// One map folder: the board read from "definition.txt", the starting
// positions (one variant per "variant_<name>" file) and the map's name, and
// the graphics definitions generated for the folder (the preview sprite type
// and one mesh type per province mesh file).

#include <vector>

#include "foundation/string.h"
#include "gamemodel/map.h"
#include "gamemodel/mapsetup.h"

class TMapVariant
{
public:
    TMapVariant( TMapSetup* pSetup, const CString& Name ) : _pSetup( pSetup ), _Name( Name ) {}
    ~TMapVariant() { delete _pSetup; }

    TMapVariant( const TMapVariant& ) = delete;
    TMapVariant& operator=( const TMapVariant& ) = delete;

    TMapSetup* GetSetup() const { return _pSetup; }
    const CString& GetName() const { return _Name; }

private:
    TMapSetup* _pSetup;
    CString _Name;
};

class TMapDefinition
{
public:
    // Takes the map and the variants.
    TMapDefinition( const CString& Path, TStandardMap* pMap, const std::vector<TMapVariant*>& Variants,
                    const CString& Name );
    ~TMapDefinition();

    TMapDefinition( const TMapDefinition& ) = delete;
    TMapDefinition& operator=( const TMapDefinition& ) = delete;

    CString GetName() const { return _Name; }
    const CString& GetPath() const { return _Path; }
    TStandardMap* GetMap() const { return _pMap; }
    std::vector<TMapVariant*> GetVariants() const { return _Variants; }

private:
    CString _Path;
    TStandardMap* _pMap;
    CString _Name;
    std::vector<TMapVariant*> _Variants;
};

// Loads the map folder at Path ("gfx/map/<folder>"), restricted to the listed
// provinces when a list is given. Gives none (and logs why) when a required
// file is missing, when "definition.txt" has reading errors, or when the map
// cannot be linked (an unknown name, neighbours that are not mutual, more
// objects than a map holds). The caller owns the result.
TMapDefinition* LoadMapDefinition( const CString& Path, const TProvinceNameList* pRestriction );

// True for a map folder name that may be joined to "gfx/map/": not empty, no
// "/" or "\", not "." or "..", no ":". Names that come from scenarios, saved
// games or the network are checked with it before they become paths.
bool IsPlainMapFolderName( const CString& Name );

// The preview sprite type of the map, registered as Name + "MapPreview".
CString MakeMapPreviewSpriteType( const TMapDefinition& Definition, const CString& Name );
// One mesh type per "province_<name>.<ext>" file of the map folder.
CString MakeProvinceMeshTypes( const TMapDefinition& Definition );

#endif
