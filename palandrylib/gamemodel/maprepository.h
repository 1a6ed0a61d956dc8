#ifndef PALANDRY_GAMEMODEL_MAPREPOSITORY_H
#define PALANDRY_GAMEMODEL_MAPREPOSITORY_H

// The map repository: one map definition per folder below the maps folder
// ("gfx/map"), in load order, plus the restricted variants a match loads.
// Names need not be unique; every lookup takes the first definition of a
// name.

#include <vector>

#include "foundation/string.h"
#include "gamemodel/mapset.h"

class CParser;
class TMap;
class TMapDefinition;

// Where the repository registers the preview sprite type of every map it
// loads. The graphics object implements it (its AddSpriteTypes reads the
// `spriteType` blocks the parser delivers and registers each by name).
class TSpriteTypeRegistry
{
public:
    virtual ~TSpriteTypeRegistry() {}
    virtual void AddSpriteTypes( CParser& Parser ) = 0;
};

class TMapRepository
{
public:
    TMapRepository();
    // Deletes every definition.
    ~TMapRepository();
    TMapRepository( const TMapRepository& ) = delete;
    TMapRepository& operator=( const TMapRepository& ) = delete;

    // Loads every sub-folder of the folder (restricted to the listed
    // provinces when a list is given); a folder that does not load is
    // skipped. When a registry is given, each loaded map's preview sprite
    // type is registered there.
    void Load( const CString& Directory, const TProvinceNameList* pRestriction,
               TSpriteTypeRegistry* pGraphics );
    // Loads one map folder and appends its definition when it loads, even
    // when one of the same name exists. A path with a ".." component is
    // refused. Returns the new definition, or none.
    TMapDefinition* AddMap( const CString& Directory, const TProvinceNameList* pRestriction );

    // The map of the first definition of that name (exact comparison); with
    // none of that name, an assertion and the first definition's map; none
    // when the repository is empty.
    TMap* GetMap( const CString& Name ) const;
    // The first definition of that name; with none, an assertion and the
    // first definition; none when the repository is empty.
    TMapDefinition* FindDefinition( const CString& Name ) const;
    // Deletes every definition.
    void Clear();

    const std::vector<TMapDefinition*>& GetDefinitions() const { return _Definitions; }

private:
    std::vector<TMapDefinition*> _Definitions;
};

#endif
