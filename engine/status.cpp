/*
 * Turns a status code into a sentence for the operator. A single switch returns the text of a
 * known code at once; any other number drops out of the switch into a generic sentence that
 * carries the code. Nothing is kept between calls, and the caller owns the returned string.
 */
#include "engine/status.h"

#include <cstdio>

namespace engine {

// The parameter is a plain 16-bit integer, not the Status enum, so numbers without an enumerator
// can arrive here. For the same reason compilers do not warn about a missing case: a new Status
// without one silently gets the generic text.
std::string StatusMessage(DBIResult status) {
  switch (status) {
    // Success has a text too, so callers must test the code and not whether the message is empty.
    case DBIERR_NONE: return "Operação concluída.";
    case DBIERR_INVALIDHNDL: return "Identificador inválido ou já fechado.";
    case DBIERR_INVALIDPARAM: return "Parâmetro inválido.";
    case DBIERR_NOMEMORY: return "Memória insuficiente para concluir a operação.";
    case DBIERR_EOF: return "Fim do cursor.";
    case DBIERR_NOTINITIALIZED: return "O mecanismo de banco de dados não foi iniciado.";
    case DBIERR_TOOMANYSESSIONS: return "Sessões demais abertas.";
    case DBIERR_NOTSUPPORTED: return "Operação não disponível.";
    case DBIERR_NAMETOOLONG: return "Nome ou caminho longo demais.";
    case DBIERR_UNKNOWNDB: return "Alias desconhecido.";
    case DBIERR_CFGREAD: return "Não foi possível ler a configuração do mecanismo.";
    case DBIERR_PRIVDIR: return "Não foi possível usar a pasta privada do mecanismo.";
    case DBIERR_DIRNOTFOUND: return "A pasta do alias não pode ser aberta.";
    case DBIERR_NOSUCHTABLE: return "Tabela não encontrada.";
    case DBIERR_NOSUCHFILE: return "Arquivo não encontrado.";
    case DBIERR_OSACCESS: return "Acesso ao arquivo negado pelo sistema.";
    case DBIERR_READERR: return "Erro de leitura do arquivo.";
    case DBIERR_WRITEERR: return "Erro de gravação do arquivo.";
    case DBIERR_NOTAFILE: return "O nome indicado não é um arquivo de tabela.";
    case DBIERR_FILEEXISTS: return "O arquivo já existe.";
    case DBIERR_NOTPARADOX: return "O arquivo não é uma tabela Paradox.";
    case DBIERR_HEADERCORRUPT: return "Cabeçalho da tabela danificado.";
    case DBIERR_FLDDESCCORRUPT: return "Descrição dos campos da tabela danificada.";
    case DBIERR_BLOCKCORRUPT: return "Bloco de dados da tabela danificado.";
    case DBIERR_TRUNCATED: return "O arquivo da tabela está truncado.";
    case DBIERR_BLOBCORRUPT: return "Referência a campo blob danificada.";
    case DBIERR_NOBLOBFILE: return "Arquivo de blobs (.MB) da tabela não encontrado.";
    case DBIERR_UNKNOWNFLDTYPE: return "Tipo de campo desconhecido.";
    // EncodeField gives this one code for a wrong kind, a number out of range, text too long and
    // malformed decimal text, so the message cannot say which it was.
    case DBIERR_BADVALUE: return "Valor inválido para o tipo do campo.";
    case DBIERR_VALFILECORRUPT: return "Arquivo de validações (.VAL) danificado.";
    case DBIERR_TABLELEVEL: return "Tipo de campo ou recurso não suportado pelo nível da tabela.";
    case DBIERR_RECTOOBIG: return "Registro grande demais para o tamanho de bloco.";
    case DBIERR_TABLEFULL: return "Tabela cheia: não é possível acrescentar blocos.";
    case DBIERR_KEYVIOL: return "Violação de chave.";
    case DBIERR_NOTKEYED: return "A tabela não tem chave primária.";
    case DBIERR_INVALIDKEY: return "Definição de chave inválida.";
    case DBIERR_NOSUCHINDEX: return "Índice não encontrado.";
    case DBIERR_INDEXOUTOFDATE: return "Índice desatualizado.";
    case DBIERR_INDEXCORRUPT: return "Índice danificado.";
    case DBIERR_INDEXEXISTS: return "O índice já existe.";
    case DBIERR_UNKNOWNCOLLATION:
      return "A ordem de classificação da tabela não é conhecida para estas chaves.";
    case DBIERR_INDEXOPTIONS: return "Opções de índice não suportadas pelo nível da tabela.";
    case DBIERR_NOSUCHFIELD: return "Campo não encontrado.";
    case DBIERR_PASSWORDPROTECTED: return "A tabela é protegida por senha.";
    case DBIERR_TABLEINUSE: return "A tabela está em uso.";
    case DBIERR_LOCKED: return "Não foi possível bloquear a tabela.";
    case DBIERR_REBUILDFAILED: return "Não foi possível reconstruir a tabela.";
    case DBIERR_VERIFYFAILED: return "Não foi possível verificar a tabela.";
  }
  // The sentence needs at most 53 bytes in UTF-8, with a five-digit code and the terminator, so 64
  // is enough; a longer wording must be checked against this size, as snprintf would cut it short.
  char text[64];
  // The code is printed in decimal while Status lists its values in hexadecimal: 0x0A01 would
  // appear as 2561.
  std::snprintf(text, sizeof text, "Erro do mecanismo de banco de dados (código %u).",
                static_cast<unsigned>(status));
  return text;
}

}  // namespace engine
