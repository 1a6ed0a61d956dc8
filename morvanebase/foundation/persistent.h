#pragma once

// Base of every object that is saved, loaded or sent in the keyword data
// format, and the interface through which a reader creates the object for a
// key when the member to read is polymorphic.

class CParser;
class CWriter;

class CPersistent
{
public:
    virtual ~CPersistent() {}

    // Begins a block, writes this object's entries (Write), ends the block.
    virtual void WriteBlock(CWriter& Writer) const;

    // Writes the object's entries; the base writes nothing. A derived class
    // calls its base class's Write first.
    virtual void Write(CWriter& Writer) const;

    // Reads the object's entries up to the end of its block (or of the data),
    // handing each key to ReadToken; consumes the closing brace; calls OnEnd
    // when the parser has recorded no error.
    virtual void Read(CParser& Parser);

    // Handles one key (the value's first token has been read). The base
    // records the key as unexpected and skips its value; a derived class
    // handles its own keys and passes every other key to its base class.
    virtual void ReadToken(CParser& Parser, int nKey);

    // Called after the last entry has been read without errors.
    virtual void OnEnd();
};

class CCreator
{
public:
    virtual ~CCreator() {}

    // Both return a new object for the key (owned by the caller), or record
    // the key as unexpected, skip its value and return null.
    virtual CPersistent* CreateWithArg(CParser& Parser, int nKey, int nArgument);
    virtual CPersistent* Create(CParser& Parser, int nKey);
};
