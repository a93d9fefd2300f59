// The product logo, bundled under a hashed name; favicon.svg is the same file.
import logoUrl from '../../../icons/logo.svg';

export default logoUrl;
